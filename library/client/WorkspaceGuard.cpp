/*
 * Turns paths into absolute ones with their symbolic links followed, tests whether they lie under
 * given root folders, and opens such folders by descriptor. Resolve walks the disk link by link,
 * and its results are what the byte comparison in LiesUnder relies on. The opening methods repeat
 * that comparison, then go down from a descriptor of the root and refuse any link on the way, so a
 * folder swapped for a link after the path was resolved is not followed. That descent uses openat2
 * where it works and single openat steps otherwise. Failures to open give -1 with the reason in
 * errno.
 */
#include "WorkspaceGuard.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// One count runs through the starting folder, the path and all nested targets, so a loop of links
// ends at the 41st.
constexpr int kMaxLinks = 40;
constexpr int kMaxLinkText = 4096;

// Empty components vanish, so "/a//b/" gives a and b; "." and ".." are kept for the caller to
// handle.
std::vector<std::string> Split(const char* p, size_t n)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < n)
    {
        size_t j = i;
        while (j < n && p[j] != '/')
            ++j;
        if (j > i) parts.emplace_back(p + i, j - i);
        i = j + 1;
    }
    return parts;
}

// Expects a path that starts with a slash: "/a/b" becomes "/a", "/a" becomes "/", and "/" stays,
// so ".." cannot climb above the root folder.
void Up(std::string& at)
{
    size_t slash = at.rfind('/');
    at.erase(slash == 0 || slash == std::string::npos ? 1 : slash);
}

void Down(std::string& at, const std::string& name)
{
    if (at.size() > 1) at += '/';
    at += name;
}

// Walks the components of text from at; links met on the way are
// walked in turn. exists tells whether at is still on disk; finalLink
// (when given) whether a link in the last place was kept.
bool Walk(std::string& at, bool& exists, const std::string& text, bool followFinal, int& links,
          bool* finalLink = nullptr)
{
    // An absolute text, such as a link's absolute target, drops the place reached so far.
    if (!text.empty() && text[0] == '/')
    {
        at.assign(1, '/');
        exists = true;
    }
    std::vector<std::string> parts = Split(text.data(), text.size());
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const std::string& part = parts[i];
        bool last = i + 1 == parts.size();
        if (part == ".") continue;
        if (part == "..")
        {
            // Links before this point have been replaced by their targets, so ".." leads to the
            // parent of the real folder, not of the link.
            Up(at);
            continue;
        }
        // Built in a copy, because at must still name the link's own folder if next turns out to
        // be a link with a relative target.
        std::string next = at;
        Down(next, part);
        // Looked up even below a missing folder: ".." may lead back
        // onto the disk.
        struct stat st;
        if (lstat(next.c_str(), &st) != 0)
        {
            exists = false;
            at = next;
            continue;
        }
        if (!S_ISLNK(st.st_mode) || (last && !followFinal))
        {
            if (last && finalLink) *finalLink = S_ISLNK(st.st_mode);
            at = next;
            continue;
        }
        if (++links > kMaxLinks) return false;
        // Some links, such as those in /proc, report size 0, hence the 255. readlink adds no NUL,
        // so the string is built from the count it returns.
        std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
        ssize_t n = readlink(next.c_str(), target.data(), target.size() - 1);
        if (n < 0) return false;
        // The link's target is read from where the link is.
        if (!Walk(at, exists, std::string(target.data(), size_t(n)), true, links)) return false;
    }
    return true;
}

// A base that is not absolute is ignored in favour of the current directory. getcwd allocates the
// text here, so it must be freed.
std::string Start(const StrPtr& path, const StrPtr& base)
{
    if (path.Length() && path.Text()[0] == '/') return "/";
    if (base.Length() && base.Text()[0] == '/')
        return std::string(base.Text(), size_t(base.Length()));
    char* cwd = getcwd(nullptr, 0);
    std::string s = cwd ? cwd : "/";
    free(cwd);
    return s;
}
} // namespace

// Returns 0 and leaves out alone when there are too many links or one cannot be read. Missing
// components are no failure; they are appended as named.
int WorkspaceGuard::Resolve(const StrPtr& path, const StrPtr& base, int followFinal, StrBuf& out)
{
    std::string start = Start(path, base);
    std::string at(1, '/');
    bool exists = true;
    int links = 0;
    // The starting folder is resolved too: it may itself hold links.
    if (!Walk(at, exists, start, true, links) ||
        !Walk(at, exists, std::string(path.Text(), size_t(path.Length())), followFinal != 0, links))
        return 0;
    out.Set(at.c_str(), int(at.size()));
    return 1;
}

int WorkspaceGuard::ResolveBoth(const StrPtr& path, const StrPtr& base, StrBuf& itself,
                                StrBuf& followed)
{
    std::string start = Start(path, base);
    std::string at(1, '/');
    bool exists = true;
    bool finalLink = false;
    int links = 0;
    if (!Walk(at, exists, start, true, links) ||
        !Walk(at, exists, std::string(path.Text(), size_t(path.Length())), false, links,
              &finalLink))
        return 0;
    // Set before the last link is followed, so itself is already filled in when a later step
    // returns 0.
    itself.Set(at.c_str(), int(at.size()));
    if (!finalLink)
    {
        followed.Set(itself);
        return 1;
    }
    // The link in the last place is read once more and walked from its
    // folder, counting on from the links met so far.
    if (++links > kMaxLinks) return 0;
    std::vector<char> target(size_t(kMaxLinkText) + 2);
    ssize_t n = readlink(at.c_str(), target.data(), target.size() - 1);
    if (n < 0) return 0;
    // at still names the link, and its target counts from the folder around it: for "/w/l"
    // pointing to "../x", Up gives "/w" and the walk ends at "/x".
    Up(at);
    if (!Walk(at, exists, std::string(target.data(), size_t(n)), true, links)) return 0;
    followed.Set(at.c_str(), int(at.size()));
    return 1;
}

namespace
{
// Whether an absolute path is its own normal form: no empty, "." or ".."
// component and no slash at the end.
bool IsNormal(const StrPtr& path)
{
    const char* p = path.Text();
    int n = path.Length();
    if (n < 2 || p[0] != '/' || p[n - 1] == '/') return false;
    for (int i = 0; i < n; ++i)
    {
        if (p[i] != '/') continue;
        int j = i + 1;
        while (j < n && p[j] != '/')
            ++j;
        int length = j - i - 1;
        // Only whole components of one or two dots fail: in "/a/../b" the slash at 2 and the next
        // at 5 give length 2 and both dots, while "/..a" has length 3 and passes.
        if (length == 0 || (p[i + 1] == '.' && (length == 1 || (length == 2 && p[i + 2] == '.'))))
            return false;
        // The loop's own increment then lands on the next slash.
        i = j - 1;
    }
    return true;
}
} // namespace

// Works on the text alone and never looks at links, so "/l/../x" becomes "/x" even where l points
// elsewhere and Resolve would differ.
void WorkspaceGuard::Normalize(const StrPtr& path, const StrPtr& base, StrBuf& out)
{
    if (IsNormal(path))
    {
        out.Set(path);
        return;
    }
    std::string at = Start(path, base);
    std::string whole = at + "/" + std::string(path.Text(), size_t(path.Length()));
    at.assign(1, '/');
    for (const std::string& part : Split(whole.data(), whole.size()))
    {
        if (part == ".") continue;
        if (part == "..")
            Up(at);
        else
            Down(at, part);
    }
    out.Set(at.c_str(), int(at.size()));
}

// Roots are separated by semicolons; empty ones and those that do not resolve are skipped. The
// search stops at the first root for which visit returns true.
bool WorkspaceGuard::AnyRoot(const StrPtr& roots, const StrPtr& base,
                             const std::function<bool(const StrBuf& root)>& visit)
{
    const char* d = roots.Text();
    const char* end = d + roots.Length();
    while (d < end)
    {
        const char* semi = static_cast<const char*>(memchr(d, ';', size_t(end - d)));
        const char* stop = semi ? semi : end;
        StrBuf root;
        if (stop > d && Resolve(StrPtr(d, int(stop - d)), base, 1, root) && visit(root))
            return true;
        d = stop + 1;
    }
    return false;
}

int WorkspaceGuard::IsUnder(const StrPtr& resolved, const StrPtr& roots, const StrPtr& base)
{
    return AnyRoot(roots, base, [&](const StrBuf& root) { return LiesUnder(resolved, root) != 0; });
}

int WorkspaceGuard::LiesUnder(const StrPtr& resolved, const StrPtr& root)
{
    int n = root.Length();
    if (n == 1) // the root folder itself
        return 1;
    // The byte after the prefix must be a slash, or "/w/ab" would count as lying under "/w/a". For
    // this the root must not end in a slash itself.
    return resolved.Length() >= n && !memcmp(resolved.Text(), root.Text(), size_t(n)) &&
           (resolved.Length() == n || resolved.Text()[n] == '/');
}

namespace
{
// Shared by the whole process: once set, each later open walks by hand until
// ForceComponentWalk(0).
std::atomic<bool> componentWalk{false};

// O_PATH gives a descriptor that serves as a starting point for the *at calls but cannot be used
// to read the folder.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

int OpenBeneath(int root, const std::string& rel)
{
    struct open_how how = {};
    how.flags = kFolderFlags;
    // The kernel itself refuses a path that leaves root or meets a link anywhere, the last
    // component included.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    int fd;
    do
        fd = int(syscall(SYS_openat2, root, rel.c_str(), &how, sizeof how));
    while (fd < 0 && errno == EINTR);
    return fd;
}

// One component at a time; a link in the way fails with ELOOP or ENOTDIR.
int WalkComponents(int root, const std::string& rel, bool create)
{
    // The loop closes each folder once the next is open, so it starts on a duplicate and the
    // caller's root stays open.
    int at = fcntl(root, F_DUPFD_CLOEXEC, 0);
    for (const std::string& part : Split(rel.data(), rel.size()))
    {
        if (at < 0) return -1;
        if (part == "." || part == "..")
        {
            close(at);
            errno = EXDEV;
            return -1;
        }
        int next = openat(at, part.c_str(), kFolderFlags | O_NOFOLLOW);
        if (next < 0 && errno == ENOENT && create)
        {
            // EEXIST is accepted because another process may have made the folder in between. The
            // second openat still refuses it if it is a link.
            if (mkdirat(at, part.c_str(), 0777) != 0 && errno != EEXIST)
            {
                int err = errno;
                close(at);
                errno = err;
                return -1;
            }
            next = openat(at, part.c_str(), kFolderFlags | O_NOFOLLOW);
        }
        // close may change errno, which callers use to tell the failures apart.
        int err = errno;
        close(at);
        errno = err;
        at = next;
    }
    return at;
}
} // namespace

void WorkspaceGuard::ForceComponentWalk(int on)
{
    componentWalk.store(on != 0);
}

int WorkspaceGuard::OpenFolder(const StrPtr& real, const StrPtr& roots, const StrPtr& base,
                               int create)
{
    // The deepest root the folder lies under.
    std::string best;
    AnyRoot(roots, base,
            [&](const StrBuf& root)
            {
                if (root.Length() > int(best.size()) && LiesUnder(real, root))
                    best.assign(root.Text(), size_t(root.Length()));
                // Returning false keeps the search going through all roots: with "/w;/w/a" and the
                // folder "/w/a/b", best ends as "/w/a".
                return false;
            });
    if (best.empty())
    {
        errno = EXDEV;
        return -1;
    }
    return OpenFolderUnder(real, StrPtr(best.c_str(), int(best.size())), create);
}

int WorkspaceGuard::OpenFolderUnder(const StrPtr& real, const StrPtr& root, int create)
{
    if (!LiesUnder(real, root))
    {
        errno = EXDEV;
        return -1;
    }
    int rootFd = OpenRoot(root, create);
    if (rootFd < 0) return -1;
    int fd = OpenFolderBeneath(rootFd, real, root, create);
    int err = errno;
    // For the root itself OpenFolderBeneath returns rootFd, which then belongs to the caller and
    // must stay open.
    if (fd != rootFd) close(rootFd);
    errno = err;
    return fd;
}

int WorkspaceGuard::OpenRoot(const StrPtr& root, int create)
{
    std::string best(root.Text(), size_t(root.Length()));
    int rootFd = open(best.c_str(), kFolderFlags);
    if (rootFd < 0 && errno == ENOENT && create)
    {
        // The root itself is the user's choice, not the server's: made
        // by its name, as a missing workspace always was.
        for (size_t slash = best.find('/', 1);; slash = best.find('/', slash + 1))
        {
            // For "/a/b" this makes "/a" first and then, with slash at npos, the whole path. If a
            // step fails, the open below reports the error.
            std::string part = best.substr(0, slash);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) break;
            if (slash == std::string::npos) break;
        }
        rootFd = open(best.c_str(), kFolderFlags);
    }
    return rootFd;
}

int WorkspaceGuard::OpenFolderBeneath(int rootFd, const StrPtr& real, const StrPtr& root,
                                      int create)
{
    if (!LiesUnder(real, root))
    {
        errno = EXDEV;
        return -1;
    }
    // "/w/a/b" under "/w" leaves "/a/b", then "a/b" once the slash is stripped. The root "/" skips
    // nothing, as its one slash is stripped below anyway.
    size_t skip = root.Length() == 1 ? 0 : size_t(root.Length());
    std::string rel(real.Text() + std::min(skip, size_t(real.Length())));
    while (!rel.empty() && rel[0] == '/')
        rel.erase(0, 1);
    if (rel.empty()) return rootFd;
    if (!componentWalk.load())
    {
        int fd = OpenBeneath(rootFd, rel);
        // These errors are taken to mean that openat2 is missing or blocked, not that the folder
        // is bad. A refused link or escape is returned as it is, without a second try by hand.
        if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG || errno == EINVAL))
            componentWalk.store(true); // no openat2 here: walk by hand from now on
        else if (fd >= 0 || errno != ENOENT || !create)
            return fd;
    }
    // Also reached when the folder is missing and create is set, since OpenBeneath makes no
    // folders.
    return WalkComponents(rootFd, rel, create != 0);
}

StrBuf WorkspaceGuard::TempFolder()
{
    for (const char* var : {"TMPDIR", "TEMP", "TMP"})
    {
        const char* v = getenv(var);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (v && *v) return StrBuf(v);
    }
    return StrBuf("/tmp");
}
