/*
 * Checks MD5 digests of bytes fed in pieces of various sizes, against two fixed values and against
 * the md5sum program. The comparison writes a temporary file and runs a shell command, so it needs
 * a writable /tmp and md5sum on the path.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Md5Hash.h"

namespace
{
// md5sum's answer for the bytes, in our upper-case form.
std::string Md5sum(const std::string& bytes)
{
    // mkstemp replaces the X characters in place, so this must be a writable array.
    char name[] = "/tmp/md5testXXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    std::string command = std::string("md5sum ") + name;
    FILE* p = popen(command.c_str(), "r");
    char line[128] = {};
    EXPECT_NE(fgets(line, sizeof(line), p), nullptr);
    pclose(p);
    unlink(name);
    // md5sum prints the 32 digits first and the file name after them.
    std::string hex(line, 32);
    for (char& c : hex)
        c = char(toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::string Generated(size_t n)
{
    std::string s(n, 0);
    // A fixed start value gives the same bytes on each run, so a failure can be repeated.
    uint32_t x = 12345;
    for (char& c : s)
    {
        x = x * 1103515245 + 12345;
        c = char(x >> 16);
    }
    return s;
}

std::string Digest(const std::string& bytes, size_t piece)
{
    Md5Hash md5;
    // Empty input skips the loop, so the digest is then taken without a single Update.
    for (size_t at = 0; at < bytes.size(); at += piece)
        md5.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
    StrBuf out("left over");
    md5.FinalHex(out);
    return std::string(out.Text(), size_t(out.Length()));
}
} // namespace

TEST(Md5Hash, KnownDigests)
{
    EXPECT_EQ(Digest("", 1), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Digest("abc", 1), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Md5Hash, AgreesWithMd5sum)
{
    // Padding boundaries: 55 fits the length in one block, 56 does not.
    const size_t lengths[] = {0, 3, 55, 56, 63, 64, 65, 1 << 20};
    for (size_t n : lengths)
    {
        std::string bytes = n == 3 ? std::string("abc") : Generated(n);
        std::string expected = Md5sum(bytes);
        // Whole, in odd pieces that straddle blocks, and byte by byte.
        for (size_t piece : {size_t(1) << 21, size_t(7), size_t(1)})
        {
            // Single bytes are skipped for the 1 MiB input to save time.
            if (piece == 1 && n > 4096) continue;
            EXPECT_EQ(Digest(bytes, piece), expected) << "length " << n << " piece " << piece;
        }
    }
}

TEST(Md5Hash, StartsOverAfterFinal)
{
    Md5Hash md5;
    StrBuf first, second;
    md5.Update(StrPtr("abc"));
    md5.FinalHex(first);
    md5.Update(StrPtr("abc"));
    // Without a reset in FinalHex this would be the digest of more than the second "abc".
    md5.FinalHex(second);
    EXPECT_STREQ(first.Text(), second.Text());
}
