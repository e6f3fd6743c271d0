// bench_diff_child a b: the unified diff of two files on standard
// output, as bench_diff times it; exit status 0, or 2 on a failure.
#include <cstdio>

#include "DiffTestFile.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: bench_diff_child file-a file-b\n");
        return 2;
    }
    DiffOptions opts;
    opts.Parse("u");
    DiffTestFile fa(argv[1]), fb(argv[2]);
    FileDiff diff;
    Error e;
    diff.Compare(&fa, &fb, opts, &e);
    diff.UseStream(stdout);
    diff.Write(opts);
    diff.FinishOutput(&e);
    return std::fflush(stdout) != 0 || e.Test() ? 2 : 0;
}
