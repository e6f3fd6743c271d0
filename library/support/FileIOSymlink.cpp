/*
 * Treats a symbolic link as a small text held in memory. Opening for read loads the target and
 * Read hands it out from offset, while Write only gathers text and Close makes the link from it.
 */
#include "FileIOSymlink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Error.h"

void FileIOSymlink::Open(int openMode, Error* e)
{
    mode = openMode;
    offset = 0;
    target.Clear();
    target.Terminate();
    if (openMode != FOM_READ) return;
    if (ReadSymlinkAt(AtFolder(), AtName(), target) < 0)
    {
        SysError(e, "readlink", path, errno);
        target.Clear();
        return;
    }
    target.Append("\n", 1);
}

int FileIOSymlink::Read(char* buf, int len, Error* /*e*/)
{
    int n = target.Length() - offset;
    if (n > len) n = len;
    if (n <= 0) return 0;
    memcpy(buf, target.Text() + offset, size_t(n));
    offset += n;
    return n;
}

void FileIOSymlink::Write(const char* buf, int len, Error* /*e*/)
{
    if (len > 0) target.Append(buf, len);
}

void FileIOSymlink::Close(Error* e)
{
    if (mode != FOM_READ && target.Length())
    {
        // Only the first line names the target.
        const char* lf =
            static_cast<const char*>(memchr(target.Text(), '\n', size_t(target.Length())));
        // Text "a/b\nrest" is cut to "a/b".
        if (lf) target.SetLength(int(lf - target.Text()));
        // A temporary name of ours holds the empty file that reserved it.
        if (IsDeleteOnClose()) unlinkat(AtFolder(), AtName(), 0);
        // symlinkat does not replace an existing name, so the reserved file has to be gone by now.
        if (symlinkat(target.Text(), AtFolder(), AtName()) != 0)
            SysError(e, "symlink", path, errno);
    }
    // Back in read mode with no text, a second Close makes no second link.
    mode = FOM_READ;
    target.Clear();
    target.Terminate();
    offset = 0;
}

int FileIOSymlink::GetModTime()
{
    int t = FileIO::GetModTime();
    return t == -1 ? 0 : t;
}
