// ReadWholeFile reads a file whole whatever its size tells: the size of a
// regular file, nothing for a pipe or a /proc file.
#include "AtomicFile.h"
#include "TempHome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

namespace
{
class ReadWholeFile : public TempHome
{
};

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}
} // namespace

TEST_F(ReadWholeFile, RegularFilesOfEverySizeComeBackByteForByte)
{
    for (size_t size : {size_t(0), size_t(1), size_t(16384), size_t(16385), size_t(3 << 20)})
    {
        const std::string path = root + "/file" + std::to_string(size);
        const std::string bytes = Pattern(size);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        std::string read = "stale";
        ASSERT_EQ(platform::ReadWholeFile(path, read), 0) << size;
        EXPECT_TRUE(read == bytes) << size;
    }
}

TEST_F(ReadWholeFile, FilesWithoutATrueSizeAreReadToTheirEnd)
{
    // A /proc file says it is empty.
    std::string status;
    ASSERT_EQ(platform::ReadWholeFile("/proc/self/status", status), 0);
    EXPECT_NE(status.find("Name:"), std::string::npos);

    // A pipe: more than one step's worth, written while it is read.
    const std::string fifo = root + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes = Pattern(100000);
    std::thread writer(
        [&] {
            std::ofstream(fifo, std::ios::binary)
                .write(bytes.data(), std::streamsize(bytes.size()));
        });
    std::string read;
    EXPECT_EQ(platform::ReadWholeFile(fifo, read), 0);
    writer.join();
    EXPECT_TRUE(read == bytes);
}

TEST_F(ReadWholeFile, AMissingFileOrAFolderIsAnErrorWithNothingRead)
{
    std::string read = "stale";
    EXPECT_EQ(platform::ReadWholeFile(root + "/none", read), ENOENT);
    EXPECT_TRUE(read.empty());
    read = "stale";
    EXPECT_EQ(platform::ReadWholeFile(root, read), EISDIR);
    EXPECT_TRUE(read.empty());
}
