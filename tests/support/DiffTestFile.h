// DiffTestFile: a plain file the diff engine can read (size and seek
// included), whose reads can be made to fail; and a helper that runs a
// whole comparison into a string.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DiffOptions.h"
#include "FileDiff.h"
#include "PlainTestFile.h"

class DiffTestFile : public PlainTestFile
{
public:
    explicit DiffTestFile(const std::string& name) { SetPath(name.c_str()); }

    int64_t FileSize() override
    {
        struct stat st;
        return fstat(Descriptor(), &st) == 0 ? int64_t(st.st_size) : -1;
    }
    void Seek(int64_t offset, Error* e) override
    {
        if (lseek(Descriptor(), off_t(offset), SEEK_SET) < 0)
            SysError(e, "Seek", path, errno);
        else
            readAt = offset;
    }
    int Read(char* buf, int len, Error* e) override
    {
        if (failAt >= 0 && readAt + len > failAt)
        {
            SysError(e, "read", path, EIO);
            return -1;
        }
        int n = PlainTestFile::Read(buf, len, e);
        if (n > 0) readAt += n;
        return n;
    }

    // Reads that would reach this offset fail; -1 never.
    int64_t failAt = -1;

private:
    int64_t readAt = 0; // the offset of the next read
};

struct DiffResult
{
    std::string out;
    std::string error;
};

inline std::string ErrorText(const Error& e)
{
    StrBuf b;
    e.Format(b);
    return std::string(b.Text(), b.Length());
}

// Compares two files and writes them in the form of the letters, to a
// stream (LF line ends) or through an output file of the diff itself;
// inFull searches without the shortcuts.
inline DiffResult RunDiff(const std::string& a, const std::string& b, const char* letters,
                          bool toFile = false, bool inFull = false)
{
    DiffOptions opts;
    opts.Parse(letters);
    DiffTestFile fa(a), fb(b);
    FileDiff diff;
    Error e;
    DiffResult r;
    if (inFull) diff.SearchInFull();
    diff.Compare(&fa, &fb, opts, &e);
    if (!e.Test())
    {
        std::string outName = a + ".out";
        char* mem = nullptr;
        size_t size = 0;
        FILE* mf = nullptr;
        if (toFile)
            diff.CreateOutputFile(StrBuf(outName.c_str()), &e);
        else
            diff.UseStream(mf = open_memstream(&mem, &size));
        diff.Write(opts);
        diff.FinishOutput(&e);
        if (mf)
        {
            fclose(mf);
            r.out.assign(mem, size);
            free(mem);
        }
        else
            r.out = ReadBytes(outName);
    }
    r.error = ErrorText(e);
    return r;
}
