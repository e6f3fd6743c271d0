#include "FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <typeinfo>

#include "Error.h"
#include "MsgOs.h"
#include "PathUNIX.h"
#include "Tunables.h"

namespace
{
// The mask as the kernel reports it: reading it with umask() would set
// it for a moment under the feet of other threads.
int ReadCreateMask()
{
    FILE* f = fopen("/proc/self/status", "re");
    int mask = 022;
    if (!f) return mask;
    char line[256];
    while (fgets(line, sizeof line, f))
    {
        if (strncmp(line, "Umask:", 6) == 0)
        {
            mask = int(strtol(line + 6, nullptr, 8)) & 0777;
            break;
        }
    }
    fclose(f);
    return mask;
}

// Errors that another try cannot mend.
bool Permanent(int err)
{
    switch (err)
    {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
    case ENAMETOOLONG:
    case ELOOP:
    case EROFS:
    case EINVAL:
        return true;
    default:
        return false;
    }
}

int CopyBytes(int from, int to)
{
    for (;;)
    {
        ssize_t n = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n == 0) return 0;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
        break;
    }
    char buf[1 << 16];
    for (;;)
    {
        ssize_t n = read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return int(n);
        for (ssize_t done = 0; done < n;)
        {
            ssize_t w = write(to, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return -1;
            done += w;
        }
    }
}

// A move between file systems: the bytes go to a new file in the
// target's directory first, so that the target is replaced by one
// rename and is never missing or half written. 0, or an errno.
int MoveAcross(int fromDir, const char* from, int toDir, const char* to, int noFollow)
{
    int in = openat(fromDir, from, O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (in < 0) return errno;
    struct stat st;
    if (fstat(in, &st) != 0)
    {
        int err = errno;
        close(in);
        return err;
    }
    StrBuf temp;
    int out;
    if (toDir == AT_FDCWD)
    {
        PathUNIX dir;
        dir.Set(StrPtr(to));
        if (!dir.UpToParent()) dir.Clear();
        out = FileSys::MakeTempFile(dir, Tunables::Get(T_FILESYS_MAKETMP), temp);
    }
    else
        out = FileSys::MakeTempFileAt(toDir, Tunables::Get(T_FILESYS_MAKETMP), temp);
    if (out < 0)
    {
        int err = errno;
        close(in);
        return err;
    }
    int err = 0;
    if (CopyBytes(in, out) != 0 || fchmod(out, st.st_mode & 07777) != 0) err = errno ? errno : EIO;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!err) futimens(out, times);
    if (!err && fsync(out) != 0) err = errno;
    if (close(out) != 0 && !err) err = errno;
    close(in);
    if (!err && renameat(toDir, temp.Text(), toDir, to) != 0) err = errno;
    if (err)
    {
        unlinkat(toDir, temp.Text(), 0);
        return err;
    }
    // The target holds the content now; a source that cannot be removed
    // leaves a copy behind, never a loss.
    unlinkat(fromDir, from, 0);
    return 0;
}
} // namespace

FileIO::FileIO()
{
    CreateMask();
}

int FileIO::CreateMask()
{
    static const int mask = ReadCreateMask();
    return mask;
}

int FileIO::StatName(const char* name)
{
    return StatAt(AT_FDCWD, name);
}

namespace
{
// The status bits of what is not a link.
int BitsOf(mode_t mode, int64_t size)
{
    int bits = FSF_EXISTS;
    if (mode & S_IWUSR) bits |= FSF_WRITEABLE;
    if (mode & S_IXUSR) bits |= FSF_EXECUTABLE;
    if (S_ISDIR(mode)) bits |= FSF_DIRECTORY | FSF_EMPTY; // as the status contract has it
    if (!S_ISREG(mode)) bits |= FSF_SPECIAL;
    if (size == 0) bits |= FSF_EMPTY;
    return bits;
}
} // namespace

int FileIO::StatAt(int folder, const char* name)
{
    struct stat st;
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (S_ISLNK(st.st_mode))
        return FSF_SYMLINK | (fstatat(folder, name, &st, 0) == 0 ? FSF_EXISTS : 0);
    return BitsOf(st.st_mode, st.st_size);
}

int FileIO::Stat()
{
    if (!path.Length()) return 0;
    // A link noted at anchoring is asked of again: its target's status
    // was not taken then.
    if (statNoted && !S_ISLNK(notedMode))
    {
        statNoted = 0;
        return notedMode ? BitsOf(mode_t(notedMode), notedSize) : 0;
    }
    statNoted = 0;
    return StatAt(AtFolder(), AtName());
}

int FileIO::GetModTime()
{
    struct stat st;
    if (fstatat(AtFolder(), AtName(), &st, 0) != 0) return -1;
    return int(st.st_mtime);
}

void FileIO::SetModTime(int seconds, Error* e)
{
    if (seconds == -1)
    {
        SysError(e, "utime", path, EINVAL);
        return;
    }
    // Only the modification time: the access time stays as it is.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    times[1].tv_nsec = 0;
    // On the open file when there is one; else never through a link.
    int open = Descriptor();
    int failed = open >= 0 && anchored
                     ? futimens(open, times)
                     : utimensat(AtFolder(), AtName(), times, anchored ? AT_SYMLINK_NOFOLLOW : 0);
    if (failed != 0) SysError(e, "utime", path, errno);
}

void FileIO::ApplyModTime(Error* e)
{
    if (modTime) SetModTime(modTime, e);
}

int FileIO::GetOwnerId()
{
    struct stat st;
    return fstatat(AtFolder(), AtName(), &st, 0) == 0 ? int(st.st_uid) : 0;
}

void FileIO::Truncate(Error* e)
{
    if (!(Stat() & FSF_EXISTS)) return;
    int fd = openat(AtFolder(), AtName(),
                    O_WRONLY | O_TRUNC | O_CLOEXEC | (anchored ? O_NOFOLLOW : 0), 0600);
    if (fd < 0)
    {
        SysError(e, "truncate", path, errno);
        return;
    }
    close(fd);
}

void FileIO::Truncate(int64_t offset, Error* e)
{
    if (!(Stat() & FSF_EXISTS)) return;
    if (!anchored)
    {
        if (truncate(path.Text(), off_t(offset)) != 0) SysError(e, "truncate", path, errno);
        return;
    }
    int fd = openat(AtFolder(), AtName(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 || ftruncate(fd, off_t(offset)) != 0) SysError(e, "truncate", path, errno);
    if (fd >= 0) close(fd);
}

void FileIO::Unlink(Error* e)
{
    // No permission change first: deleting needs only the directory's
    // permission here, and a chmod through a link would reach its target.
    if (!path.Length()) return;
    if (unlinkat(AtFolder(), AtName(), 0) != 0) SysError(e, "unlink", path, errno);
}

void FileIO::Chmod(int perm, Error* e)
{
    if ((type & FST_MASK) == FST_SYMLINK) return;
    int bits = PermBits(perm, type) & ~CreateMask();
    modeApplied = -1;
    if (!anchored)
    {
        if (chmod(path.Text(), mode_t(bits)) != 0)
            SysError(e, "chmod", path, errno);
        else
            modeApplied = bits;
        return;
    }
    int open = Descriptor();
    if (open > 2)
    {
        if (fchmod(open, mode_t(bits)) != 0)
            SysError(e, "chmod", path, errno);
        else
            modeApplied = bits;
        return;
    }
    // A link has no mode of its own: it is left as it is, and what it
    // points to is not touched. Nothing else acts in the folder between
    // the two calls: the server's requests are served one at a time.
    struct stat st;
    if (fstatat(AtFolder(), AtName(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        SysError(e, "chmod", path, errno);
    else if (!S_ISLNK(st.st_mode) && fchmodat(AtFolder(), AtName(), mode_t(bits), 0) != 0)
        SysError(e, "chmod", path, errno);
}

void FileIO::Rename(FileSys* target, Error* e)
{
    // rename(2) replaces the target in one step, so the target is never
    // deleted first: whatever fails, the old content or the new one is
    // in place under the target's name, and the new one is never lost.
    const StrPtr& to = *target->Path();
    int tries = 1 + Tunables::Get(T_SYS_RENAME_MAX);
    int wait = Tunables::Get(T_SYS_RENAME_WAIT);
    int attempts = 0;
    int failure = 0;
    while (attempts < tries)
    {
        ++attempts;
        failure = 0;
        if (renameat(AtFolder(), AtName(), target->AtFolder(), target->AtName()) != 0)
        {
            failure = errno;
            if (failure == EXDEV)
                failure = MoveAcross(AtFolder(), AtName(), target->AtFolder(), target->AtName(),
                                     anchored || target->IsAnchored());
        }
        if (!failure || Permanent(failure)) break;
        if (attempts < tries) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    if (failure)
    {
        StrBuf what;
        what << "failed to rename " << to << " after " << attempts << " attempts";
        SysError(e, "rename", what, failure);
        return;
    }
    target->SetPerm(perms);
    // The file moved keeps the mode it was given; set again only when the
    // target's kind asks for other bits.
    if (modeApplied < 0 || typeid(*target) != typeid(*this) ||
        (PermBits(perms, target->GetType()) & ~CreateMask()) != modeApplied)
        target->Chmod(perms, e);
    ClearDeleteOnClose();
}

int IsSymlink(const char* name, int* isDir)
{
    struct stat st;
    if (lstat(name, &st) != 0) return -1;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (isDir) *isDir = stat(name, &st) == 0 && S_ISDIR(st.st_mode);
    return 1;
}

int ReadSymlink(const char* name, StrBuf& target)
{
    return ReadSymlinkAt(AT_FDCWD, name, target);
}

int ReadSymlinkAt(int folder, const char* name, StrBuf& target)
{
    char buf[FileSys::kMaxPath + 1];
    ssize_t n = readlinkat(folder, name, buf, sizeof buf);
    if (n < 0) return -1;
    if (n >= ssize_t(sizeof buf))
    {
        errno = ENAMETOOLONG;
        return -1;
    }
    target.Set(buf, int(n));
    return int(n);
}

int CreateSymlink(const char* target, const char* linkName)
{
    return symlink(target, linkName);
}

int LockFileRange(int fd, int kind)
{
    struct flock lock;
    memset(&lock, 0, sizeof lock);
    lock.l_whence = SEEK_SET;
    lock.l_start = INT64_MAX;
    lock.l_len = 1;
    int cmd = F_OFD_SETLKW;
    switch (kind)
    {
    case LOCKF_UN:
        lock.l_type = F_UNLCK;
        cmd = F_OFD_SETLK;
        break;
    case LOCKF_SH:
        lock.l_type = F_RDLCK;
        break;
    case LOCKF_EX:
        lock.l_type = F_WRLCK;
        break;
    case LOCKF_SH_NB:
        lock.l_type = F_RDLCK;
        cmd = F_OFD_SETLK;
        break;
    case LOCKF_EX_NB:
        lock.l_type = F_WRLCK;
        cmd = F_OFD_SETLK;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    while (fcntl(fd, cmd, &lock) != 0)
        if (errno != EINTR) return -1;
    return 0;
}
