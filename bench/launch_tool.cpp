// The tool of bench_launcher: its first act writes one byte to the
// descriptor named by QUORL_BENCH_FD, then it ends.
#include <unistd.h>

#include <cstdlib>

int main()
{
    const char* fd = std::getenv("QUORL_BENCH_FD");
    const char byte = 1;
    return fd && write(std::atoi(fd), &byte, 1) == 1 ? 0 : 1;
}
