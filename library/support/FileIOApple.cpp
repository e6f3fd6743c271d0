/*
 * Presents a data file and a header file as one stream, and applies name-level operations to both.
 * For reading, Open loads the pair into the combiner at once, and Read only drains it. For
 * writing, Write feeds the splitter, which has the data fork's handler and the combiner attached,
 * and Close ends the stream and then writes the header file from what the combiner holds. Type,
 * permission, time and temporary mark are kept on this object and must be copied to the two files
 * before they act.
 */
#include "FileIOApple.h"

#include <memory>

#include "Error.h"
#include "PathSys.h"

namespace
{
bool Failed(const Error* e)
{
    return e->GetSeverity() >= E_WARN;
}

// Passes a whole file to use in chunks; false on a read error.
template <class Use> bool EachChunk(FileSys& f, Error* e, Use use)
{
    int bs = FileSys::BufferSize();
    std::unique_ptr<char[]> buf(new char[size_t(bs)]);
    for (;;)
    {
        int n = f.Read(buf.get(), bs, e);
        if (n < 0 || Failed(e)) return false;
        if (n == 0) return true;
        use(buf.get(), n);
        if (Failed(e)) return false;
    }
}
} // namespace

FileIOApple::FileIOApple() = default;

FileIOApple::~FileIOApple()
{
    // Members are destroyed after this body, so both files go with the current temporary mark, not
    // the one copied last.
    ShareSettings();
}

void FileIOApple::ShareSettings()
{
    // Bits outside the three masks pass through; the kind is always replaced by binary.
    FileSysType t = (type & ~FST_MASK & ~FST_C_MASK & ~FST_L_MASK) | FST_BINARY;
    for (FileIOBinary* f : {&dataFile, &headerFile})
    {
        f->SetType(t);
        f->SetPerm(perms);
        f->SetModTimePending(modTime);
        if (IsDeleteOnClose())
            f->SetDeleteOnClose();
        else
            f->ClearDeleteOnClose();
    }
}

void FileIOApple::SetPath(const StrPtr& name)
{
    FileIO::SetPath(name);
    dataFile.SetPath(name);
    std::unique_ptr<PathSys> header(PathSys::NewLocal());
    header->Set(name);
    StrBuf last;
    // For "dir/f" this leaves "dir" and puts "f" in last; joining "%" and appending last gives
    // "dir/%f". A bare "f" has no parent left and becomes "%f".
    header->UpToParent(&last);
    if (header->Length())
    {
        StrBuf dir(*header);
        header->AssignLocal(dir, StrPtr("%"));
    }
    else
        header->Set("%");
    header->Append(last.Text(), last.Length());
    headerFile.SetPath(*header);
}

void FileIOApple::Open(int openMode, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    ShareSettings();
    combine.Reset();
    if (openMode == FOM_READ)
    {
        mode = FOM_READ;
        splitter.AddHandler(&combine);
        headerFile.Open(FOM_READ, err);
        if (Failed(err))
        {
            err->AddText(E_FAILED, "Unable to read AppleDouble Header.");
            // Ends the splitter's stream into a separate Error, so that err keeps the failure to
            // open.
            splitter.Done(&local);
            return;
        }
        EachChunk(headerFile, err, [&](const char* p, int n) { splitter.Write(p, n, err); });
        if (!Failed(err))
            splitter.Done(err);
        else
        {
            Error ignore;
            splitter.Done(&ignore);
        }
        headerFile.Close(err);
        // A header file that brought its own data fork is complete, so the data file is not
        // opened.
        if (Failed(err) || combine.DataForkSeen()) return;
        dataFile.Open(FOM_READ, err);
        if (Failed(err))
        {
            err->AddText(E_FAILED, "Unable to read AppleDouble Data.");
            return;
        }
        combine.BeginFork(1, err);
        EachChunk(dataFile, err, [&](const char* p, int n) { combine.WriteData(p, n, err); });
        combine.EndFork(err);
        dataFile.Close(err);
    }
    else if (openMode == FOM_WRITE)
    {
        mode = FOM_WRITE;
        dataFork.reset(new DataFork(&dataFile));
        splitter.AddHandler(dataFork.get());
        splitter.AddHandler(&combine);
    }
}

void FileIOApple::Write(const char* buf, int len, Error* e)
{
    if (mode != FOM_WRITE || len <= 0) return;
    Error local;
    splitter.Write(buf, len, e ? e : &local);
}

int FileIOApple::Read(char* buf, int len, Error* e)
{
    if (mode != FOM_READ) return 0;
    Error local;
    return combine.Read(buf, len, e ? e : &local);
}

void FileIOApple::Close(Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    if (mode != FOM_WRITE)
    {
        combine.Reset();
        return;
    }
    // A second Close now takes the branch above and cannot write the header again.
    mode = FOM_READ;
    // The stream ends first, so that a cut entry is closed and counted
    // before the header is made from the entries.
    splitter.Done(err);
    // The splitter was given this pointer unowned, so the handler has to live until Done has
    // returned.
    dataFork.reset();
    ShareSettings();
    if (!Failed(err))
    {
        headerFile.Open(FOM_WRITE, err);
        if (Failed(err))
            err->AddText(E_FAILED, "Unable to write AppleDouble Header.");
        else
        {
            int bs = BufferSize();
            std::unique_ptr<char[]> buf(new char[size_t(bs)]);
            int n;
            while ((n = combine.Read(buf.get(), bs, err)) > 0 && !Failed(err))
                headerFile.Write(buf.get(), n, err);
            headerFile.Close(err);
        }
    }
    combine.Reset();
}

int FileIOApple::Stat()
{
    // The bits are joined, so the pair exists when either file does.
    return headerFile.Stat() | dataFile.Stat();
}

int FileIOApple::GetModTime()
{
    int h = headerFile.GetModTime();
    int d = dataFile.GetModTime();
    // A missing file gives -1 and loses to the other: -1 and 100 give 100.
    return h > d ? h : d;
}

void FileIOApple::SetModTime(int seconds, Error* e)
{
    headerFile.SetModTime(seconds, e);
    dataFile.SetModTime(seconds, e);
}

void FileIOApple::Chmod(int perm, Error* e)
{
    ShareSettings();
    headerFile.Chmod(perm, e);
    dataFile.Chmod(perm, e);
}

void FileIOApple::Truncate(Error* e)
{
    headerFile.Truncate(e);
    dataFile.Truncate(e);
}

void FileIOApple::Unlink(Error* e)
{
    headerFile.Unlink(e);
    dataFile.Unlink(e);
}

int FileIOApple::PermIsExactly(int perm)
{
    return headerFile.PermIsExactly(perm) && dataFile.PermIsExactly(perm);
}

void FileIOApple::Rename(FileSys* target, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    // Each file's rename hands its own permission to its target, so both need the current one
    // first.
    ShareSettings();
    // A target of another kind still gets both names.
    std::unique_ptr<FileIOApple> made;
    FileIOApple* to = (target->GetType() & 0x200) ? dynamic_cast<FileIOApple*>(target) : nullptr;
    if (!to)
    {
        made.reset(new FileIOApple);
        made->SetType(target->GetType() | 0x200);
        made->SetPath(*target->Path());
        to = made.get();
    }
    // The header goes first; if that fails, the data file stays untouched.
    headerFile.Rename(&to->headerFile, err);
    if (Failed(err)) return;
    dataFile.Rename(&to->dataFile, err);
    if (Failed(err)) return;
    // The two renames cleared the files' own marks; left set here, this one would be copied back
    // to them by the destructor.
    ClearDeleteOnClose();
}
