#include "FileSys.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CharSetApi.h"
#include "CharSetCvt.h"
#include "CharSetUTF8.h"
#include "CharSetValid.h"
#include "Error.h"
#include "FileIO.h"
#include "GlobalCharSet.h"
#include "Md5Hash.h"
#include "MsgOs.h"
#include "PathUNIX.h"
#include "SignalCleanup.h"
#include "StrList.h"
#include "Tunables.h"

namespace
{
// Per thread, its id and a random state seeded once from the kernel, so
// that naming a temporary needs no system call; a forked child seeds
// anew (its thread id differs from the one kept).
struct TempNaming
{
    int tid = 0;
    uint64_t state = 0;
};
thread_local TempNaming tempNaming;

void ForgetTempNaming()
{
    tempNaming.tid = 0;
}

TempNaming& ThreadTempNaming()
{
    if (tempNaming.tid) return tempNaming;
    static std::once_flag atFork;
    std::call_once(atFork, [] { pthread_atfork(nullptr, nullptr, ForgetTempNaming); });
    while (getrandom(&tempNaming.state, sizeof tempNaming.state, 0) !=
               ssize_t(sizeof tempNaming.state) &&
           errno == EINTR)
    {
    }
    tempNaming.tid = int(gettid());
    return tempNaming;
}

// low + (32 bits of the thread's stream / 4) modulo the width of the
// range; the stream steps as splitmix64 does.
int RandomBetween(TempNaming& t, int low, int high)
{
    uint64_t z = (t.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    uint32_t v = uint32_t((z ^ (z >> 31)) >> 32);
    return low + int((v / 4) % uint32_t(high - low + 1));
}

// "t<thread>t<number>.tmp". The number moves on by a random step over
// the whole range, so that the next name cannot be guessed from the
// last one; two threads never share a name, since the thread id is in it.
StrBuf NextTempName()
{
    static std::atomic<int> counter{0};
    TempNaming& t = ThreadTempNaming();
    int limit = Tunables::Get(T_FILESYS_MAXTMP);
    if (limit < 1) limit = 1;
    int prev = counter.load(std::memory_order_relaxed);
    int next;
    do
        next = int((int64_t(prev) + RandomBetween(t, 1, limit > 1 ? limit - 1 : 1)) % limit);
    while (!counter.compare_exchange_weak(prev, next, std::memory_order_relaxed));
    StrBuf name;
    name << "t" << t.tid << "t" << next << ".tmp";
    return name;
}

// The directory part of a path: "" for a bare name and for the root.
StrBuf ParentOf(const StrPtr& path)
{
    PathUNIX p;
    p.Set(path);
    if (!p.UpToParent()) return StrBuf();
    return StrBuf(p);
}

StrBuf JoinPath(const StrPtr& dir, const StrPtr& name)
{
    PathUNIX p;
    p.AssignLocal(dir, name);
    return StrBuf(p);
}

int LiesUnderDir(const StrPtr& name, const StrPtr& dir)
{
    if (!dir.Length()) return 0;
    PathUNIX p;
    p.Set(name);
    return p.LiesUnder(dir);
}

// The process's own working directory (not $PWD, which may be stale).
StrBuf CurrentDir()
{
    char buf[PATH_MAX];
    StrBuf out;
    if (getcwd(buf, sizeof buf)) out.Set(buf);
    return out;
}

// Converts bytes of a charset to UTF-8 with a fresh converter (a
// byte-order mark converts like any character): -1 when there is no
// converter, 1 for a character that is invalid or cannot be mapped,
// else 0. A character cut by the end of the bytes is the scan's doing,
// not the text's.
int ConvertToUtf8(int from, const unsigned char* bytes, int n, std::vector<char>& out,
                  int* produced)
{
    *produced = 0;
    std::unique_ptr<CharSetCvt> cvt(CharSetCvt::NewForPair(from, CharSetApi::Utf8));
    if (!cvt) return -1;
    const char* src = reinterpret_cast<const char*>(bytes);
    char* dst = out.data();
    cvt->Convert(src, src + n, dst, out.data() + out.size());
    *produced = int(dst - out.data());
    return cvt->LastError() == CharSetCvt::BadChar ? 1 : 0;
}

// Characters of UTF-8 text, and how many are ASCII white space; a byte
// that does not decode counts as one character.
int CountUtf8(const char* text, int n, int* spaces)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    int chars = 0, ws = 0;
    for (int i = 0; i < n; ++chars)
    {
        unsigned char c = s[i];
        if (c == ' ' || (c >= '\t' && c <= '\r')) ++ws;
        unsigned cp;
        int length = CharSetUTF8::DecodeUTF8(s + i, s + n, cp);
        i += length > 0 ? length : 1;
    }
    *spaces = ws;
    return chars;
}

StrBuf TempDir()
{
    for (const char* var : {"TMPDIR", "TEMP", "TMP"})
    {
        const char* v = getenv(var);
        if (v && *v) return StrBuf(v);
    }
    return StrBuf("/tmp");
}

// The names in a directory but "." and ".."; errno when it cannot be
// listed.
int ListNames(const char* dir, StrList* out)
{
    DIR* d = opendir(dir);
    if (!d) return errno;
    while (struct dirent* ent = readdir(d))
    {
        const char* n = ent->d_name;
        if (n[0] == '.' && (!n[1] || (n[1] == '.' && !n[2]))) continue;
        out->Append()->Set(n);
    }
    closedir(d);
    return 0;
}

// Reads until n bytes or the end: short counts from the layer below
// must not look like a difference.
int ReadFull(FileSys* f, char* buf, int n, Error* e)
{
    int got = 0;
    while (got < n)
    {
        int r = f->Read(buf + got, n - got, e);
        if (r < 0 || e->Test()) return -1;
        if (r == 0) break;
        got += r;
    }
    return got;
}

// Hands every chunk of BufferSize bytes to use, until the end of the
// file or the first error (of the read or of use).
template <class Use> void ReadChunks(FileSys* f, Error* e, Use use)
{
    int bs = FileSys::BufferSize();
    std::unique_ptr<char[]> buf(new char[bs]);
    for (;;)
    {
        int n = f->Read(buf.get(), bs, e);
        if (n <= 0 || e->Test()) return;
        use(buf.get(), n);
        if (e->Test()) return;
    }
}

int StartsWith(const unsigned char* p, int n, const char* magic, int m)
{
    return n >= m && memcmp(p, magic, m) == 0;
}
} // namespace

FileSys::FileSys() : pathCharSet(GlobalCharSet::Get()), contentCharSet(GlobalCharSet::Get())
{
    SignalCleanup::Global().Add(OnInterrupt, this);
}

FileSys::~FileSys()
{
    SignalCleanup::Global().Remove(this);
    DropCreated();
    // Relative to the anchor: a folder swapped for a link since the open
    // does not lead the delete anywhere else.
    if (IsDeleteOnClose() && path.Length() && (!anchored || folderFd >= 0))
        ::unlinkat(AtFolder(), AtName(), 0);
    if (folderFd >= 0 && !folderShared) ::close(folderFd);
}

void FileSys::DropCreated()
{
    if (createdFd >= 0) ::close(createdFd);
    createdFd = -1;
}

void FileSys::Anchor(int folder, const StrPtr& name)
{
    DropCreated();
    if (folderFd >= 0 && folderFd != folder && !folderShared) ::close(folderFd);
    folderShared = 0;
    folderFd = folder;
    folderIdKnown = 0;
    statNoted = 0;
    modeApplied = -1;
    leaf.Set(name);
    anchored = 1;
}

void FileSys::AnchorLike(const FileSys& other)
{
    SetPath(other.path);
    if (other.anchored)
    {
        Anchor(other.folderFd >= 0 ? ::fcntl(other.folderFd, F_DUPFD_CLOEXEC, 0) : -1, other.leaf);
        CopyFolderId(other);
    }
    followReads = other.followReads;
}

void FileSys::CopyFolderId(const FileSys& other)
{
    folderIdKnown = other.folderIdKnown;
    folderDev = other.folderDev;
    folderIno = other.folderIno;
}

int FileSys::AtFolder() const
{
    if (!anchored) return AT_FDCWD;
    // -1 would fail with EBADF; a folder that was never there reads as
    // missing instead.
    if (folderFd < 0) errno = ENOENT;
    return folderFd;
}

bool FileSys::Failed(const Error* e)
{
    return e && e->GetSeverity() >= E_WARN;
}

void FileSys::OnInterrupt(void* object)
{
    FileSys* f = static_cast<FileSys*>(object);
    if (f->IsDeleteOnClose() && f->path.Length() && (!f->anchored || f->folderFd >= 0))
        ::unlinkat(f->AtFolder(), f->AtName(), 0);
}

FileSysClass FileSys::ClassForType(FileSysType type)
{
    switch (type & FST_MASK)
    {
    case FST_TEXT:
        return FSC_BUFFER;
    case FST_BINARY:
        return (type & FST_C_MASK) ? FSC_COMPRESS : FSC_BINARY;
    case FST_SYMLINK:
        // Without links the link is written as a plain file holding its
        // target.
        return CanCreateSymlinks() ? FSC_SYMLINK : FSC_BINARY;
    case FST_RESOURCE:
        return FSC_RESOURCE;
    case FST_EMPTY:
        return FSC_EMPTY;
    case FST_UNICODE:
        return FSC_UNICODE;
    case FST_UTF16:
        return FSC_UTF16;
    case FST_APPEND:
        return FSC_APPEND;
    case FST_APPLETEXT:
    case FST_APPLEFILE:
        return FSC_APPLE;
    default:
        return FSC_NONE;
    }
}

LineType FileSys::LineTypeFor(FileSysType type)
{
    if ((type & FST_MASK) == FST_APPEND) return LineTypeCrLf;
    switch (type & FST_L_MASK)
    {
    case 0: // the native form
    case FST_L_LF:
        return LineTypeRaw;
    case FST_L_CR:
        return LineTypeCr;
    case FST_L_LFCRLF:
        return LineTypeLfCrLf;
    default:
        return LineTypeCrLf;
    }
}

FileSys* FileSys::NewForType(FileSysType type)
{
    FileSysClass c = ClassForType(type);
    if (c == FSC_NONE) return nullptr;
    FileSys* f = Create(c, LineTypeFor(type));
    if (f) f->type = type;
    return f;
}

int FileSys::IsTextType(FileSysType type)
{
    switch (type & 0x0F)
    {
    case FST_TEXT:
    case FST_UNICODE:
    case FST_UTF16:
        return 1;
    default:
        return 0;
    }
}

int FileSys::IsUnicodeType(FileSysType type)
{
    int k = type & 0x0F;
    return k == FST_UNICODE || k == FST_UTF16;
}

int FileSys::IsWritePerm(const StrPtr& perm)
{
    return perm == "rw" ? FPM_RW : FPM_RO;
}

int FileSys::PermBits(int perm, FileSysType type)
{
    bool exec = type & FST_M_EXEC;
    switch (perm)
    {
    case FPM_RO:
        return exec ? 0555 : 0444;
    case FPM_ROO:
        return exec ? 0500 : 0400;
    case FPM_RXO:
        return 0500;
    case FPM_RWO:
        return 0600;
    case FPM_RWXO:
        return 0700;
    case FPM_RW:
    default:
        return exec ? 0777 : 0666;
    }
}

int FileSys::BufferSize()
{
    return Tunables::Get(T_FILESYS_BUFSIZE);
}

int FileSys::Exists(const char* name)
{
    return name && (FileIO::StatName(name) & FSF_EXISTS);
}

int FileSys::CanCreateSymlinks()
{
    // Links may be refused by the file system of the temporary
    // directory; one probe decides for the process.
    static const int answer = []
    {
        StrBuf link = JoinPath(TempDir(), NextTempName());
        link << ".link";
        if (symlink("qx_test_target", link.Text()) != 0) return 0;
        ::unlink(link.Text());
        return 1;
    }();
    return answer;
}

void FileSys::SysError(Error* e, const char* operation, const StrPtr& arg, int errnum)
{
    if (!e) return;
    // The error's own helper words it from the last system error.
    errno = errnum;
    e->AddSysError(operation, arg);
}

void FileSys::SetPath(const StrPtr& name)
{
    if (!name.Length() || name.Text()[0] != '-') CheckLongPath(name);
    path.Set(name);
    DropCreated();
    if (folderFd >= 0 && !folderShared) ::close(folderFd);
    folderShared = 0;
    folderFd = -1;
    anchored = 0;
    folderIdKnown = 0;
    statNoted = 0;
    modeApplied = -1;
    leaf.Clear();
}

void FileSys::SetPath(const StrPtr& name, Error* e)
{
    SetPath(name);
    if (e && lfn == 0 && name.Length() > kMaxPath)
        e->AddId(MsgOs::NameTooLong) << name << name.Length() << kMaxPath;
}

int FileSys::MakeTempFile(const StrPtr& dir, int tries, StrBuf& name)
{
    if (tries < 1) tries = 1;
    for (int i = 0; i < tries; ++i)
    {
        name = JoinPath(dir, NextTempName());
        int fd = ::open(name.Text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

int FileSys::MakeTempFileAt(int folder, int tries, StrBuf& name)
{
    if (tries < 1) tries = 1;
    for (int i = 0; i < tries; ++i)
    {
        name = NextTempName();
        int fd = ::openat(folder, name.Text(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

int FileSys::IsTempName(const char* name)
{
    // t<digits>t<digits>.tmp
    auto digits = [&](const char*& p)
    {
        const char* start = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        return p > start;
    };
    const char* p = name;
    if (*p++ != 't' || !digits(p) || *p++ != 't' || !digits(p)) return 0;
    return strcmp(p, ".tmp") == 0;
}

int FileSys::SweepStaleTemps(int folder)
{
    int dup = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dup < 0) return 0;
    DIR* d = fdopendir(dup);
    if (!d)
    {
        ::close(dup);
        return 0;
    }
    std::vector<std::string> names;
    while (struct dirent* ent = readdir(d))
        if (IsTempName(ent->d_name)) names.emplace_back(ent->d_name);
    closedir(d);
    int removed = 0;
    for (const std::string& name : names)
    {
        int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // A writer holds its temporary locked while it lives: a lock
        // that is free means its owner is gone.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            LockFileRange(fd, LOCKF_SH_NB) == 0)
        {
            struct stat now;
            // Still the same file under the name.
            if (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_ino == st.st_ino && now.st_dev == st.st_dev &&
                ::unlinkat(folder, name.c_str(), 0) == 0)
                ++removed;
        }
        ::close(fd);
    }
    return removed;
}

int FileSys::CreateTempIn(const StrPtr& dir, int tries, Error* e)
{
    StrBuf name;
    int fd = MakeTempFile(dir, tries, name);
    SetPath(name);
    if (fd < 0)
    {
        // A name that is taken belongs to somebody else: not ours to
        // delete.
        ClearDeleteOnClose();
        SysError(e, "open for write", path, errno);
        return 0;
    }
    createdFd = fd;
    SetDeleteOnClose();
    return 1;
}

int FileSys::NameTempBeside(const StrPtr& near, Error* e)
{
    return CreateTempIn(ParentOf(near), Tunables::Get(T_FILESYS_MAKETMP), e);
}

int FileSys::NameTempBeside(const FileSys& near, Error* e)
{
    return NameTempNear(near, 0, e);
}

int FileSys::NameTempSharing(const FileSys& near, Error* e)
{
    return NameTempNear(near, 1, e);
}

int FileSys::NameTempNear(const FileSys& near, int share, Error* e)
{
    if (!near.anchored) return NameTempBeside(near.path, e);
    StrBuf name;
    int fd = near.folderFd >= 0
                 ? MakeTempFileAt(near.folderFd, Tunables::Get(T_FILESYS_MAKETMP), name)
                 : -1;
    StrBuf shown = ParentOf(near.path);
    SetPath(shown.Length() ? JoinPath(shown, name) : name);
    if (fd < 0)
    {
        int failure = near.folderFd >= 0 ? errno : ENOENT;
        ClearDeleteOnClose();
        SysError(e, "open for write", path, failure);
        return 0;
    }
    Anchor(share ? near.folderFd : ::fcntl(near.folderFd, F_DUPFD_CLOEXEC, 0), name);
    folderShared = share;
    CopyFolderId(near);
    createdFd = fd;
    SetDeleteOnClose();
    return 1;
}

int FileSys::NameTempInTempDir(Error* e)
{
    return CreateTempIn(TempDir(), 10, e);
}

StrList* FileSys::ListDir(Error* e)
{
    StrList* list = new StrList;
    if (int err = ListNames(path.Text(), list)) SysError(e, "opendir", path, err);
    return list;
}

void FileSys::MakeDir(const StrPtr& name, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    if (name.Length() > kMaxPath)
    {
        err->AddId(MsgOs::NameTooLong) << name << name.Length() << kMaxPath;
        return;
    }
    // An anchored file's folder was opened already; one that was missing
    // is made by whoever anchors, never here by name.
    if (anchored && name == path)
    {
        if (folderFd < 0) SysError(err, "mkdir", name, ENOENT);
        return;
    }
    StrBuf dir = ParentOf(name);
    if (!dir.Length() || err->Test()) return;
    struct stat st;
    if (lstat(dir.Text(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) return;
    MakeDir(dir, err);
    if (err->Test()) return;
    if (mkdir(dir.Text(), 0777) == 0) return;
    int failure = errno;
    // Someone may have made it meanwhile; anything else in the way is an
    // error, not a directory.
    if (failure == EEXIST && stat(dir.Text(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    SysError(err, "mkdir", dir, failure);
}

void FileSys::RemoveTree(const StrPtr& dir, Error* e)
{
    StrList names;
    ListNames(dir.Text(), &names);
    for (int i = 0; i < names.Size(); ++i)
    {
        StrBuf full = JoinPath(dir, *names.At(i));
        int st = FileIO::StatName(full.Text());
        // A link is removed itself, never what it points to.
        if ((st & FSF_DIRECTORY) && !(st & FSF_SYMLINK))
            RemoveTree(full, e);
        else
            ::unlink(full.Text());
    }
    ::rmdir(dir.Text());
}

void FileSys::RemoveEmptyDirs(const StrPtr& name, Error* e)
{
    if (name.Length() > kMaxPath)
    {
        if (e) e->AddId(MsgOs::NameTooLong) << name << name.Length() << kMaxPath;
        return;
    }
    StrBuf dir = ParentOf(name);
    while (dir.Length())
    {
        struct stat st;
        if (lstat(dir.Text(), &st) != 0 || !S_ISDIR(st.st_mode))
            return; // missing, a link, or not a directory
        if (::rmdir(dir.Text()) != 0)
        {
            // A folder browser's ".DS_Store" alone does not keep it.
            StrList names;
            StrBuf ds = JoinPath(dir, StrPtr(".DS_Store"));
            if (ListNames(dir.Text(), &names) || names.Size() != 1 ||
                !(*names.At(0) == ".DS_Store"))
                return;
            if (::unlink(ds.Text()) != 0 || ::rmdir(dir.Text()) != 0) return;
        }
        dir = ParentOf(dir);
    }
}

int FileSys::ReadLine(StrBuf* line, Error* e)
{
    line->Clear();
    line->Terminate();
    int limit = BufferSize();
    Error local;
    Error* err = e ? e : &local;
    char c;
    while (line->Length() < limit)
    {
        int n = Read(&c, 1, err);
        if (n <= 0 || err->Test()) return line->Length() ? -1 : 0;
        if (c == '\n') return 1;
        line->Append(&c, 1);
    }
    return -1;
}

void FileSys::ContentDigest(StrBuf& hex, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    Open(FOM_READ, err);
    if (err->Test()) return;
    Md5Hash md5;
    ReadChunks(this, err, [&](const char* p, int n) { md5.Update(p, size_t(n)); });
    bool failed = err->Test();
    Close(err);
    if (!failed) md5.FinalHex(hex);
}

int FileSys::ContentsDiffer(FileSys* other, Error* e)
{
    // An unreadable file never counts as equal: a caller that takes
    // "equal" as "nothing to keep" would otherwise overwrite it.
    Error local;
    Error* err = e ? e : &local;
    Open(FOM_READ, err);
    if (err->Test()) return 1;
    other->Open(FOM_READ, err);
    if (err->Test())
    {
        Error ignore;
        Close(&ignore);
        return 1;
    }
    int bs = BufferSize();
    std::unique_ptr<char[]> a(new char[bs]), b(new char[bs]);
    int differ = 0;
    for (;;)
    {
        int n1 = ReadFull(this, a.get(), bs, err);
        int n2 = n1 < 0 ? -1 : ReadFull(other, b.get(), bs, err);
        if (n1 < 0 || n2 < 0 || n1 != n2 || memcmp(a.get(), b.get(), size_t(n1)) != 0)
        {
            differ = 1;
            break;
        }
        if (n1 == 0) break;
    }
    Error closing;
    Close(&closing);
    other->Close(&closing);
    return differ;
}

void FileSys::CopyTo(FileSys* target, int perm, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    Open(FOM_READ, err);
    if (err->Test()) return;
    target->SetPerm(perm);
    target->Open(FOM_WRITE, err);
    if (err->Test())
    {
        Error ignore;
        Close(&ignore);
        return;
    }
    ReadChunks(this, err, [&](const char* p, int n) { target->Write(p, n, err); });
    // Both descriptors are closed whatever happened above.
    Error closing;
    Error* closeErr = err->Test() ? &closing : err;
    target->Close(closeErr);
    Close(closeErr);
    if (!err->Test()) target->Chmod(perm, err);
}

void FileSys::ForceChmod(int perm, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    Chmod(perm, err);
    if (!err->Test()) return;
    std::unique_ptr<FileSys> temp(NewForType(type));
    if (!temp) return;
    Error work;
    if (temp->NameTempBeside(*this, &work))
    {
        CopyTo(temp.get(), perm, &work);
        if (!work.Test()) temp->Rename(this, &work);
    }
    if (!work.Test()) err->Clear();
}

void FileSys::ReadWhole(StrBuf* text, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    Open(FOM_READ, err);
    if (err->Test()) return;
    ReadRest(text, err);
    Close(err);
}

void FileSys::ReadRest(StrBuf* text, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    text->Clear();
    text->Terminate();
    int bs = BufferSize();
    for (;;)
    {
        int had = text->Length();
        char* p = text->Alloc(bs);
        if (!p)
        {
            text->SetLength(had);
            SysError(err, "read", path, ENOMEM);
            return;
        }
        int n = Read(p, bs, err);
        text->SetLength(had + (n > 0 ? n : 0));
        if (n <= 0 || err->Test()) return;
    }
}

void FileSys::WriteWhole(const StrPtr& text, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    Open(FOM_WRITE, err);
    if (err->Test()) return;
    Write(text.Text(), text.Length(), err);
    if (err->Test()) return;
    Close(err);
}

int FileSys::IsUnderAnyDir(const StrPtr& dirs)
{
    if (!dirs.Length()) return 1;
    // A ".." component could climb out of any directory.
    const char* p = path.Text();
    for (int i = 0; i + 1 < path.Length(); ++i)
    {
        if (p[i] == '.' && p[i + 1] == '.' && (i == 0 || p[i - 1] == '/') &&
            (i + 2 == path.Length() || p[i + 2] == '/'))
            return 0;
    }
    // A relative name without ".." lies under the current directory.
    StrBuf name = path.Length() && p[0] == '/' ? StrBuf(path) : CurrentDir();
    const char* d = dirs.Text();
    const char* end = d + dirs.Length();
    while (d < end)
    {
        const char* semi = static_cast<const char*>(memchr(d, ';', size_t(end - d)));
        const char* stop = semi ? semi : end;
        if (stop > d && IsUnderDir(name, StrPtr(d, int(stop - d)))) return 1;
        d = stop + 1;
    }
    return 0;
}

int FileSys::IsUnderDir(const StrPtr& name, const StrPtr& dir)
{
    if (!dir.Length() || dir.Text()[0] != '.') return LiesUnderDir(name, dir);
    // ".", "./sub" and ".sub" are all taken from the current directory.
    StrBuf cwd = CurrentDir();
    const char* rest = dir.Text();
    int n = dir.Length();
    if (n == 1 || rest[1] == '/')
    {
        rest += 1;
        n -= 1;
    }
    StrBuf full =
        n ? JoinPath(cwd, StrPtr(rest[0] == '/' ? rest + 1 : rest, rest[0] == '/' ? n - 1 : n))
          : cwd;
    return LiesUnderDir(name, full);
}

FileSysType FileSys::DetectType(int scanSize)
{
    if (scanSize < 0 || Tunables::IsSet(T_FILESYS_BINARYSCAN))
        scanSize = Tunables::Get(T_FILESYS_BINARYSCAN);

    int st = Stat();
    if (st & FSF_SYMLINK) return FST_SYMLINK;
    if (!(st & FSF_EXISTS)) return FST_MISSING;
    if (st & FSF_DIRECTORY) return FST_DIRECTORY;
    if (st & FSF_SPECIAL) return FST_SPECIAL;
    if (st & FSF_EMPTY) return FST_EMPTY;
    bool exec = st & FSF_EXECUTABLE;

    // The bytes on disk, as they are: no line-end or gzip layer between.
    int fd = ::openat(AtFolder(), AtName(),
                      O_RDONLY | O_CLOEXEC | (anchored ? O_NOFOLLOW | O_NONBLOCK : 0));
    if (fd < 0) return FST_CANTTELL;
    struct stat sb;
    if (fstat(fd, &sb) == 0 && sb.st_size < scanSize) scanSize = int(sb.st_size) + 1;
    std::vector<unsigned char> bytes(size_t(scanSize > 0 ? scanSize : 1));
    int n = 0;
    while (n < scanSize)
    {
        ssize_t r = ::read(fd, bytes.data() + n, size_t(scanSize - n));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0)
        {
            if (r < 0) n = 0;
            break;
        }
        n += int(r);
    }
    ::close(fd);
    if (n <= 0) return FST_EMPTY;

    const unsigned char* p = bytes.data();
    bool zero = false, high = false, control = false;
    for (int i = 0; i < n; ++i)
    {
        unsigned char c = p[i];
        if (c == 0) zero = true;
        if (c >= 0x80)
            high = true;
        else if ((c < 0x20 || c == 0x7F) && !(c == ' ' || (c >= '\t' && c <= '\r')))
            control = true;
    }
    auto at = [&](int i) { return i < n ? p[i] : 0; };
    bool utf8Mark = StartsWith(p, n, "\xEF\xBB\xBF", 3);
    bool mark16 = (at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF);
    bool plain = !zero && !high && !control;

    FileSysType result = FST_BINARY;
    FileSysType candidate = 0;
    int cs = contentCharSet;
    if (StartsWith(p, n, "%PDF-", 5))
        result = FST_BINARY;
    else if (mark16 && !(at(2) == 0 && at(3) == 0))
    {
        contentCharSet = cs = CharSetApi::Utf16NoBom;
        candidate = FST_UTF16;
    }
    else if (cs == CharSetApi::None)
        result = control ? FST_BINARY : FST_TEXT;
    else if (cs == CharSetApi::Utf8 || cs == CharSetApi::Utf8Bom)
    {
        if (control)
            result = FST_BINARY;
        else if (!high)
            result = FST_TEXT;
        else
        {
            // A sequence cut by the end of the scan still counts.
            CharSetUTF8Valid check;
            int v = check.Check(reinterpret_cast<const char*>(p), n, nullptr);
            result = utf8Mark || v != CharSetValid::Invalid ? FST_UNICODE : FST_TEXT;
        }
    }
    else if (cs == CharSetApi::Utf16NoBom || (cs >= CharSetApi::Utf16Le && cs <= CharSetApi::Utf16))
    {
        if (plain || utf8Mark)
            result = FST_TEXT;
        else if (mark16 && at(2) == 0 && at(3) == 0)
            result = FST_BINARY;
        else if (at(0) == 0 && at(1) == 0)
            result = FST_BINARY;
        else
            candidate = FST_UNICODE;
    }
    else if (cs >= CharSetApi::Utf32NoBom && cs <= CharSetApi::Utf32)
    {
        bool mark32 = StartsWith(p, n, "\xFF\xFE\0\0", 4) || StartsWith(p, n, "\0\0\xFE\xFF", 4);
        if (plain || utf8Mark)
            result = FST_TEXT;
        else if (mark32)
            result = FST_UNICODE;
        else if (mark16)
            result = FST_BINARY;
        else
            candidate = FST_UNICODE;
    }
    else if (control)
        result = FST_BINARY;
    else if (utf8Mark || !high)
        result = FST_TEXT;
    else
    {
        // A converter that takes the bytes makes it Unicode text; none at
        // all leaves it plain text.
        std::vector<char> out(size_t(n) * 3 + 4);
        int produced = 0;
        int r = ConvertToUtf8(cs, p, n, out, &produced);
        result = r == 0 ? FST_UNICODE : FST_TEXT;
    }

    if (candidate)
    {
        // The candidate holds when the text converts and looks like
        // words: at least one blank in forty characters.
        result = candidate;
        std::vector<char> out(size_t(n) * 2 + 4);
        int produced = 0;
        int r = ConvertToUtf8(cs, p, n, out, &produced);
        if (r == 1)
            result = FST_BINARY;
        else if (r == 0)
        {
            int spaces = 0;
            int chars = CountUtf8(out.data(), produced, &spaces);
            if (40 * spaces < chars) result = FST_BINARY;
        }
    }

    if (result == FST_BINARY)
    {
        if (exec) return FST_BINARY_EXEC;
        static const struct
        {
            const char* magic;
            int length;
        } compressed[] = {
            {"GIF", 3},
            {"\xFF\xD8\xFF\xEE", 4},
            {"\xFF\xD8\xFF\xE0", 4},
            {"\xFF\xD8\xFF\xE1", 4},
            {"\x1F\x8B", 2},
            {"PK\x03\x04", 4},
            {"\xFF\x1F", 2},
            {"\x1F\x9D", 2},
        };
        if (n >= 5)
            for (const auto& c : compressed)
                if (StartsWith(p, n, c.magic, c.length)) return FST_GZIP;
        return FST_BINARY;
    }
    if (result == FST_UNICODE && Tunables::Get(T_FILESYS_DETECTUNICODE) == 0) result = FST_TEXT;
    return exec ? (result | FST_M_EXEC) : result;
}
