// Which files the server may have the client touch, and the file
// objects for the paths its requests name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "Client.h"
#include "ClientFile.h"
#include "ClientUser.h"
#include "Error.h"
#include "IgnoreRules.h"
#include "MsgClient.h"
#include "WorkspaceGuard.h"

namespace
{
// Compares exact text, so dir must already be in the resolved form in which AnyRoot hands over the
// roots.
bool IsAnyRoot(const StrPtr& dir, const StrPtr& roots, const StrPtr& base)
{
    return WorkspaceGuard::AnyRoot(roots, base, [&](const StrBuf& root) { return root == dir; });
}

// Text without a slash is returned whole: "/w/a.txt" and "a.txt" both give "a.txt".
StrBuf LastPart(const StrPtr& path)
{
    const char* slash = strrchr(path.Text(), '/');
    return StrBuf(slash ? slash + 1 : path.Text());
}

// Whether the names differ from those kept (joined by newlines); the new
// ones are kept. Compared in place: no text is built while they stay.
bool NamesChanged(StrBuf& kept, std::initializer_list<const StrPtr*> names)
{
    // For "/a" and "/b" the kept text is "/a\n/b\n": at moves from 0 to 3 to 6, which equals the
    // kept length, so nothing changed. The newline test keeps "/a" from matching the start of
    // "/ab", and the final length test notices names left over.
    int at = 0;
    bool same = true;
    for (const StrPtr* n : names)
    {
        int length = n->Length();
        same = same && at + length < kept.Length() &&
               !memcmp(kept.Text() + at, n->Text(), size_t(length)) &&
               kept.Text()[at + length] == '\n';
        at += length + 1;
    }
    if (same && at == kept.Length()) return false;
    kept.Clear();
    for (const StrPtr* n : names)
        kept << *n << "\n";
    return true;
}

// "/w/a.txt" gives "/w", "/a" gives "/", and a name without a slash gives ".".
StrBuf ParentPart(const StrPtr& path)
{
    const char* slash = strrchr(path.Text(), '/');
    if (!slash) return StrBuf(".");
    if (slash == path.Text()) return StrBuf("/");
    return StrBuf(StrPtr(path.Text(), int(slash - path.Text())));
}
} // namespace

IgnoreRules* Client::GetIgnore()
{
    if (!ignore) ignore = new IgnoreRules;
    return ignore;
}

// Takes the explicit root, then the client path, then the current directory, whichever is first
// not empty. During a command the choice is held, so later calls do not choose again.
const StrPtr& Client::GetWorkspaceRoot()
{
    if (settled.root) return *settled.root;
    const StrPtr* root = &workspaceRoot;
    if (!root->Length()) root = &GetClientPath();
    if (!root->Length()) root = &GetCwd();
    if (CommandRunning()) settled.root = root;
    return *root;
}

// Resolved roots are rebuilt when the root or the current directory changes. During a command they
// are settled after the first call; outside one, each call compares the names again.
const std::vector<std::string>& Client::RealRoots()
{
    if (settled.roots) return realRoots;
    settled.roots = CommandRunning();
    if (!NamesChanged(realRootsFor, {&GetWorkspaceRoot(), &GetCwd()})) return realRoots;
    realRoots.clear();
    // Descriptors kept for the former roots must not serve the new ones.
    CloseRootFolders();
    WorkspaceGuard::AnyRoot(GetWorkspaceRoot(), GetCwd(),
                            [&](const StrBuf& root)
                            {
                                realRoots.emplace_back(root.Text(), size_t(root.Length()));
                                // Returning false makes AnyRoot go on to the next root, so that
                                // the whole list is collected.
                                return false;
                            });
    return realRoots;
}

// Unlike the roots, this is not settled for a command: the folder's name is asked for on each call
// and resolved again only when it or the current directory changed. It is empty when it cannot be
// resolved.
const std::string& Client::RealTemp()
{
    StrBuf temp = WorkspaceGuard::TempFolder();
    if (!NamesChanged(realTempFor, {&temp, &GetCwd()})) return realTemp;
    StrBuf t;
    realTemp =
        WorkspaceGuard::Resolve(temp, GetCwd(), 1, t) ? std::string(t.Text()) : std::string();
    return realTemp;
}

// The current directory is among the compared names because relative ticket and trust file names
// are resolved against it.
const std::vector<std::string>& Client::RealSecrets()
{
    if (settled.secrets) return realSecrets;
    settled.secrets = CommandRunning();
    if (!NamesChanged(realSecretsFor, {&GetTicketFile(), &GetTrustFile(), &GetCwd()}))
        return realSecrets;
    realSecrets.clear();
    for (const StrPtr* secret : {&GetTicketFile(), &GetTrustFile()})
    {
        StrBuf s;
        if (secret->Length() && WorkspaceGuard::Resolve(*secret, GetCwd(), 1, s))
            realSecrets.emplace_back(s.Text(), size_t(s.Length()));
    }
    return realSecrets;
}

// Returns a descriptor the caller must close, or -1 with errno set. The root's own descriptor
// stays cached in rootFolders, so folders are opened relative to it and not by their full name.
// EXDEV reports a folder outside the root, which AnchorReal turns into an outside-path error.
int Client::OpenUnderRoot(const StrPtr& dir, const std::string& root, int create)
{
    StrPtr rootName(root.c_str(), int(root.size()));
    if (!WorkspaceGuard::LiesUnder(dir, rootName))
    {
        errno = EXDEV;
        return -1;
    }
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        auto kept = rootFolders.find(root);
        if (kept == rootFolders.end())
        {
            int fd = WorkspaceGuard::OpenRoot(rootName, create);
            if (fd < 0) return -1;
            kept = rootFolders.emplace(root, fd).first;
        }
        int fd = WorkspaceGuard::OpenFolderBeneath(kept->second, dir, rootName, create);
        // When dir is the root itself the result is the cached descriptor; a duplicate lets the
        // caller close its own without closing the cache's.
        if (fd == kept->second) fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0 || errno != ENOENT || attempt) return fd;
        // A folder missing beneath a root that is still there is missing;
        // a root removed since (and perhaps made again) is opened by its
        // name once more.
        struct stat st;
        if (fstat(kept->second, &st) == 0 && st.st_nlink > 0)
        {
            // AnchorReal tells a missing folder from a refused one by errno, so it is set again
            // after the fstat.
            errno = ENOENT;
            return -1;
        }
        close(kept->second);
        rootFolders.erase(kept);
    }
    return -1;
}

void Client::CloseRootFolders()
{
    for (const auto& [root, fd] : rootFolders)
        close(fd);
    rootFolders.clear();
}

// A comparison by text, so real must have its links resolved beforehand.
bool Client::UnderRealRoots(const StrPtr& real)
{
    for (const std::string& root : RealRoots())
        if (WorkspaceGuard::LiesUnder(real, StrPtr(root.c_str(), int(root.size())))) return true;
    return false;
}

// Passes no CheckedFolder, so the check leaves no descriptor open; the resolved real path is
// dropped.
int Client::CheckFilePath(const StrPtr& path, int access, int isLink, StrBuf& resolved, Error& e)
{
    StrBuf real;
    return CheckPath(path, access, isLink, resolved, real, e);
}

// Closes the descriptor unless AnchorReal has taken it over and left -1 here.
Client::CheckedFolder::~CheckedFolder()
{
    if (fd >= 0) close(fd);
}

// The short way for CheckPath: if the parent opens beneath a root and the last part is no link,
// the normalized path is already the real one. The open folder and the file's stat are kept for
// AnchorReal. False refuses nothing; it sends the caller to the full resolution.
bool Client::OpenLinkFree(const StrBuf& resolved, CheckedFolder& folder)
{
    const std::string* root = nullptr;
    for (const std::string& r : RealRoots())
        if ((!root || r.size() > root->size()) && resolved.Length() > int(r.size()) &&
            WorkspaceGuard::LiesUnder(resolved, StrPtr(r.c_str(), int(r.size()))))
            root = &r;
    if (!root) return false;
    StrBuf dir = ParentPart(resolved);
    StrBuf name = LastPart(resolved);
    int fd = OpenUnderRoot(dir, *root, 0);
    if (fd < 0) return false;
    struct stat st;
    bool exists = fstatat(fd, name.Text(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // A missing file passes, because it may be about to be created; another stat failure leaves
    // the answer open and so counts as false.
    if ((exists && S_ISLNK(st.st_mode)) || (!exists && errno != ENOENT))
    {
        close(fd);
        return false;
    }
    folder.fd = fd;
    folder.fileExists = exists;
    if (exists)
    {
        folder.file = {st.st_dev, st.st_ino};
        folder.mode = st.st_mode;
        folder.size = st.st_size;
    }
    return true;
}

// Returns 1 when the path may be touched, otherwise 0 with an error added. resolved receives the
// normalized name, real the path with links resolved up to the last part. With a folder given, its
// descriptor may be left open for AnchorReal.
int Client::CheckPath(const StrPtr& path, int access, int isLink, StrBuf& resolved, StrBuf& real,
                      Error& e, CheckedFolder* folder)
{
    WorkspaceGuard::Normalize(path, GetCwd(), resolved);
    // A root that resolves to the file system's root would permit
    // everything.
    const std::vector<std::string>& roots = RealRoots();
    // Starts true for an empty list, so having no roots is refused just like having "/" among
    // them.
    bool slash = roots.empty();
    for (const std::string& root : roots)
        slash = slash || root == "/";
    if (slash)
    {
        e.AddId(MsgClient::RootRefused)
            << StrPtr(GetWorkspaceRoot().Length() ? GetWorkspaceRoot().Text() : "/");
        return 0;
    }
    StrBuf realFollowed;
    // Secrets are compared where they really are: a link or a ".."
    // would not hide them.
    bool linkItself = (access & kFileLinkItself) || isLink;
    bool ok;
    if (folder && OpenLinkFree(resolved, *folder))
    {
        ok = true;
        real.Set(resolved);
        realFollowed.Set(resolved);
    }
    else
        ok = WorkspaceGuard::ResolveBoth(resolved, GetCwd(), real, realFollowed);
    if (ok)
    {
        // Case is ignored, so that on a file system that does not tell case apart another spelling
        // of a secret's name is still matched.
        for (const std::string& s : RealSecrets())
            if (!StrPtr::CaseCompare(s.c_str(), realFollowed.Text()) ||
                !StrPtr::CaseCompare(s.c_str(), real.Text()))
                ok = false;
    }
    // The name itself (where the file is acted on), and for content or
    // mode what a link in the last place leads to as well.
    auto permitted = [&](const StrBuf& at)
    {
        // Outside the roots three things must hold: the request allows a temporary file, the path
        // was noted by NoteOwnTemp, and it lies under the temporary folder.
        if (UnderRealRoots(at)) return true;
        if (!(access & kFileMayBeTemp) || !ownTemps.count(std::string(at.Text()))) return false;
        const std::string& temp = RealTemp();
        return WorkspaceGuard::LiesUnder(at, StrPtr(temp.c_str(), int(temp.size()))) != 0;
    };
    // For a link at "/w/l" leading to "/etc/x", with root "/w", acting on the link passes, but
    // reading through it fails on the second test.
    if (ok) ok = permitted(real) && (linkItself || permitted(realFollowed));
    if (!ok) e.AddId(MsgClient::OutsidePath) << path << GetWorkspaceRoot();
    return ok;
}

// Makes the file object for a path named in the request, checks the path and anchors the object to
// its folder. The caller owns the result. After a refused path the object is deleted, the error
// reported and null returned.
FileSys* Client::FileForRequest(const char* pathVar, const StrPtr* type, int access, Error& e)
{
    StrPtr* path = TranslatedFnames()->Need(pathVar, &e);
    if (!path) return nullptr;
    FileSysType t = ClientFile::TypeFromWire(type);
    ClientUser* ui = CurrentUi();
    FileSys* f = ui ? ui->MakeFileSys(t) : FileSys::NewForType(t);
    if (!f)
    {
        e.AddId(MsgClient::OpenFailed);
        ReportHandlerError(e);
        return nullptr;
    }
    StrPtr* charset = Find("charset");
    // A "charset" sent with the request overrides the connection's content character set for this
    // file.
    f->SetContentCharSet(charset ? charset->Atoi() : contentCharset);
    StrBuf resolved, real;
    CheckedFolder folder;
    if (CheckPath(*path, access, (t & FST_MASK) == FST_SYMLINK, resolved, real, e, &folder))
    {
        f->SetPath(resolved, &e);
        // Nothing is created here: a missing parent folder still anchors successfully, so the
        // object can stand for a file that does not exist yet.
        if (e.GetSeverity() < E_WARN && AnchorReal(f, real, 0, e, &folder) &&
            !(access & kFileLinkItself) && (t & FST_MASK) != FST_SYMLINK)
            f->SetReadsFollowLink(1); // content is read through a link
    }
    if (e.GetSeverity() >= E_WARN)
    {
        delete f;
        ReportHandlerError(e);
        return nullptr;
    }
    return f;
}

// For "/w/a/b/f" with root "/w" it tries "/w/a/b", then "/w/a", and stops at "/w". The path's own
// last part is not removed.
void Client::RemoveEmptyDirsAbove(const StrPtr& path)
{
    StrBuf at;
    if (!WorkspaceGuard::Resolve(path, GetCwd(), 0, at)) return;
    const StrPtr& roots = GetWorkspaceRoot();
    for (;;)
    {
        const char* slash = strrchr(at.Text(), '/');
        if (!slash || slash == at.Text()) return;
        at.SetLength(int(slash - at.Text()));
        at.Terminate();
        // The root itself stays, and so does everything above it.
        if (IsAnyRoot(at, roots, GetCwd()) || !WorkspaceGuard::IsUnder(at, roots, GetCwd())) return;
        struct stat st;
        // rmdir fails on a folder that is not empty, which ends the climb. lstat keeps a link to a
        // folder from being taken for one.
        if (lstat(at.Text(), &st) != 0 || !S_ISDIR(st.st_mode) || rmdir(at.Text()) != 0) return;
    }
}

// The path is stored with its last part not followed; ForgetOwnTemp resolves it the same way, so
// that both use the same key.
void Client::NoteOwnTemp(const StrPtr& path)
{
    StrBuf real;
    if (WorkspaceGuard::Resolve(path, GetCwd(), 0, real)) ownTemps.insert(std::string(real.Text()));
}

void Client::ForgetOwnTemp(const StrPtr& path)
{
    StrBuf real;
    if (WorkspaceGuard::Resolve(path, GetCwd(), 0, real)) ownTemps.erase(std::string(real.Text()));
}

// Records secrets by device and inode as well as by name, so that AnchorReal recognizes them under
// another path.
void Client::NoteSecrets()
{
    // Noted again whenever the names change; what was noted stays
    // protected, so moving a folder away and back does not lift it.
    if (settled.noted) return;
    settled.noted = CommandRunning();
    if (!NamesChanged(secretsNotedFor, {&GetTicketFile(), &GetTrustFile(), &GetWorkspaceRoot()}))
        return;
    for (const StrPtr* secret : {&GetTicketFile(), &GetTrustFile()})
    {
        StrBuf real;
        if (!secret->Length() || !WorkspaceGuard::Resolve(*secret, GetCwd(), 1, real)) continue;
        struct stat st;
        // The file's identity also catches a hard link to it, which has a different name but the
        // same inode.
        if (lstat(real.Text(), &st) == 0) secretIds.insert({st.st_dev, st.st_ino});
        StrBuf name = LastPart(real);
        StrBuf dir = ParentPart(real);
        // Folder and name together cover a secret file that does not exist yet and so has no
        // identity.
        if (stat(dir.Text(), &st) == 0)
            secretSlots.insert({{st.st_dev, st.st_ino}, std::string(name.Text())});
        // Every folder on the way that the server could reach.
        while (dir.Length() > 1 && WorkspaceGuard::IsUnder(dir, GetWorkspaceRoot(), GetCwd()))
        {
            if (lstat(dir.Text(), &st) == 0) secretIds.insert({st.st_dev, st.st_ino});
            dir = ParentPart(dir);
        }
    }
}

// Anchors a file whose path is already set. It resolves the path anew but does not repeat the
// checks of CheckPath. With create, missing folders on the way are made.
int Client::AnchorFile(FileSys* f, int access, int create, Error& e)
{
    bool linkItself = (access & kFileLinkItself) || (f->GetType() & FST_MASK) == FST_SYMLINK;
    StrBuf real;
    if (!WorkspaceGuard::Resolve(*f->Path(), GetCwd(), !linkItself, real))
    {
        e.AddId(MsgClient::OutsidePath) << f->Path() << GetWorkspaceRoot();
        return 0;
    }
    return AnchorReal(f, real, create, e);
}

// Ties the file to an open descriptor of its folder plus a bare name, so that later access does
// not walk the path again. A descriptor from CheckPath is used if there is one, otherwise the
// folder is opened beneath its root. Refusal closes the descriptor and returns 0.
int Client::AnchorReal(FileSys* f, const StrBuf& real, int create, Error& e, CheckedFolder* folder)
{
    StrBuf dir = ParentPart(real);
    StrBuf name = LastPart(real);
    // The deepest root it lies under; under the temporary folder only the
    // client's own copies pass the check, and they are opened from there.
    std::string root;
    // With roots "/w" and "/w/sub", the path "/w/sub/x" is opened from "/w/sub".
    for (const std::string& r : RealRoots())
        if (r.size() > root.size() &&
            WorkspaceGuard::LiesUnder(real, StrPtr(r.c_str(), int(r.size()))))
            root = r;
    if (root.empty()) root = RealTemp();
    bool checked = folder && folder->fd >= 0;
    int fd = checked ? folder->fd : OpenUnderRoot(dir, root, create);
    if (checked) folder->fd = -1; // taken over
    if (fd < 0)
    {
        // A missing folder is no error when nothing is to be created: the file is anchored to -1
        // and simply does not exist.
        if (errno == ENOENT && !create)
        {
            f->Anchor(-1, name);
            return 1;
        }
        if (errno == ENOENT || errno == EACCES || errno == EROFS || errno == ENOSPC)
            e.AddId(MsgClient::MkDir) << f->Path();
        else // a link or a file in the way, or moved out from under the root
            e.AddId(MsgClient::OutsidePath) << f->Path() << GetWorkspaceRoot();
        return 0;
    }
    // Must come before the lookups below, which read the sets it fills.
    NoteSecrets();
    struct stat st;
    bool secret = false;
    bool folderKnown = fstat(fd, &st) == 0;
    FileId folderId = {st.st_dev, st.st_ino};
    if (folderKnown && secretSlots.count({folderId, std::string(name.Text())})) secret = true;
    // With a checked folder the identity read by OpenLinkFree serves, saving a second stat.
    // Otherwise the name is examined without following a link.
    if (checked ? folder->fileExists && secretIds.count(folder->file)
                : fstatat(fd, name.Text(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      secretIds.count({st.st_dev, st.st_ino}))
        secret = true;
    if (secret)
    {
        close(fd);
        e.AddId(MsgClient::OutsidePath) << f->Path() << GetWorkspaceRoot();
        return 0;
    }
    f->Anchor(fd, name);
    if (folderKnown) f->NoteFolderId(uint64_t(folderId.first), uint64_t(folderId.second));
    // Mode 0 tells the file object that nothing exists under the name.
    if (checked) f->NoteStat(folder->fileExists ? uint32_t(folder->mode) : 0, folder->size);
    return 1;
}

// Prefers the identity noted at anchoring and asks the descriptor only when there is none. Returns
// 0 when that fails.
int Client::AnchoredFolder(FileSys* f, FileId& id)
{
    uint64_t dev, ino;
    if (f->FolderId(dev, ino))
    {
        id = {dev_t(dev), ino_t(ino)};
        return 1;
    }
    struct stat st;
    if (fstat(f->AtFolder(), &st) != 0) return 0;
    id = {st.st_dev, st.st_ino};
    return 1;
}

// Compares the folder's identity at anchoring with the one its name leads to now; a folder swapped
// for another of the same name differs in inode. A file that is not anchored to an open folder has
// nothing to compare and gives 1.
int Client::StillAnchored(FileSys* f, Error& e)
{
    FileId was;
    if (!f->IsAnchored() || f->AtFolder() < 0 || !AnchoredFolder(f, was)) return 1;
    // The folder the name leads to now, through whatever links: the one
    // anchored, or the file is not where it was checked.
    StrBuf dir = ParentPart(*f->Path());
    struct stat now;
    bool same = stat(dir.Text(), &now) == 0 && FileId(now.st_dev, now.st_ino) == was;
    if (!same) e.AddId(MsgClient::OutsidePath) << f->Path() << GetWorkspaceRoot();
    return same;
}

void Client::SweepStaleTemps(FileSys* f)
{
    if (!f->IsAnchored() || f->AtFolder() < 0) return;
    FileId folder;
    // insert reports false for a folder already in the set, so each folder is swept once for this
    // client.
    if (!AnchoredFolder(f, folder) || !sweptFolders.insert(folder).second) return;
    FileSys::SweepStaleTemps(f->AtFolder());
}

// A return of 1 means the request is refused and the error already reported, so the caller must
// stop without touching files.
int Client::RefusesFileServices(Error& e)
{
    if (!probing) return 0;
    StrPtr* func = Find("func");
    e.AddId(MsgClient::ProbeRefused) << (func ? *func : StrPtr("client file service"));
    ReportHandlerError(e);
    return 1;
}
