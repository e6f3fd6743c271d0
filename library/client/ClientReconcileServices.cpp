// The reconcile services of the client: which known files changed,
// which local files are new, the end of a reconcile, and the parallel
// transfers the server starts in child processes.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include <cerrno>
#include <string>
#include <vector>

#include "Client.h"
#include "ClientFile.h"
#include "ClientServices.h"
#include "Error.h"
#include "FileSys.h"
#include "IgnoreRules.h"
#include "MsgSupp.h"
#include "PathSys.h"
#include "ProcessSpawn.h"
#include "ReconcileHandle.h"
#include "StrList.h"
#include "ViewMap.h"
#include "WorkspaceGuard.h"

namespace
{
// No server gets more transfer processes than this started on the
// client at once.
constexpr int kMaxTransmitters = 8;

// The cast is unchecked, so the handlers here may only be dispatched on a connection that really
// is a Client.
Client& ClientOf(Rpc& rpc)
{
    return static_cast<Client&>(rpc);
}

std::string Text(const StrPtr& s)
{
    return std::string(s.Text(), size_t(s.Length()));
}

// A count the server sent: digits only, at most max.
bool Count(const StrPtr* v, long max, long& out)
{
    // Null, empty and overlong input fails before any digit is read. Ten digits at most keep the
    // sum at or below 9999999999, which a 64-bit long holds without overflow.
    if (!v || !v->Length() || v->Length() > 10) return false;
    out = 0;
    for (int i = 0; i < v->Length(); ++i)
    {
        char c = v->Text()[i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    // A value over max is still left in out, so callers must go by the result: "12" with max 8
    // returns false with 12 in out.
    return out <= max;
}

void Refuse(Error& e, const std::string& why)
{
    e.AddText(E_FAILED, ("Parallel file transfer refused: " + why).c_str());
}
} // namespace

// Ends a reconcile by deleting the handle in which ReconcileEdit gathers paths and its count of
// missing files. Without a handle the delete gets a null pointer and does nothing.
void ClientServices::ReconcileFlush(Rpc& rpc, Error&)
{
    Client& client = ClientOf(rpc);
    Error ignored;
    delete client.Handles().ObjectOf(StrPtr(ReconcileHandle::kName), &ignored);
}

void ClientServices::ReceiveFiles(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    Error bad;
    StrPtr* token = client.Need("token", &bad);
    StrPtr* peer = client.Need("peer", &bad);
    // Missing variables are gathered in bad and reported here instead of being left in e, so they
    // do not end the command the way a fatal error in e would.
    if (bad.Test()) return client.ReportHandlerError(bad);

    // The server decides how many programs run here and with which
    // values: only the program the user named, a few at a time, and
    // values that cannot pass for options.
    long peers = 0, blocks = 0, scan = 0;
    const StrPtr& program = client.GetParallelProgram();
    StrPtr* blockCount = client.Find("blockCount");
    StrPtr* scanSize = client.Find("scanSize");
    // The first test that matches decides, and the order matters: peers is parsed before it is
    // compared, and a count of 0 returns quietly even when no program is set. A count of 12 passes
    // the parse, exceeds 8 and is refused before anything starts.
    if (!Count(peer, 1L << 30, peers))
        Refuse(bad, "'peer' is not a number.");
    else if (peers == 0)
        return;
    else if (!program.Length() || program.Text()[0] != '/')
        Refuse(bad, "no transfer program is set by absolute path.");
    else if (peers > kMaxTransmitters)
        Refuse(bad, "the server asked for " + Text(*peer) + " processes, at most " +
                        std::to_string(kMaxTransmitters) + " are allowed.");
    else if (blockCount && !Count(blockCount, 0x7fffffff, blocks))
        Refuse(bad, "'blockCount' is not a number.");
    else if (scanSize && !Count(scanSize, 0x7fffffff, scan))
        Refuse(bad, "'scanSize' is not a number.");
    else if (!token->Length() || token->Text()[0] == '-')
        Refuse(bad, "the token is not valid.");
    if (bad.Test()) return client.ReportHandlerError(bad);

    // Every value is an argument of its own, so spaces in a user or client name cannot split it.
    // The connection options stand before the "transmit" command, and its own options follow it.
    std::vector<std::string> args = {Text(program),          "-p", Text(client.GetPort()),  "-u",
                                     Text(client.GetUser()), "-c", Text(client.GetClient())};
    if (client.Find("proxyload")) args.push_back("-Zproxyload");
    args.insert(args.end(), {"transmit", "-t", Text(*token)});
    // The numbers are written anew from the parsed values, not copied from the server's text:
    // "007" is passed as "7".
    if (blockCount) args.insert(args.end(), {"-b", std::to_string(blocks)});
    if (scanSize) args.insert(args.end(), {"-s", std::to_string(scan)});
    if (client.Find("clientSend")) args.push_back("-r");
    StrBuf confirm;
    if (StrPtr* c = client.Find("confirm")) confirm.Set(*c);

    // The password goes to the children's environment only.
    std::vector<std::string> environment;
    // io holds only a pointer to the environment vector, so the vector must live until the last
    // process is started. Without a password the pointer is left as it was.
    platform::SpawnIo io;
    if (client.GetPassword().Length())
    {
        environment.push_back("QXPASSWD=" + Text(client.GetPassword()));
        io.environment = &environment;
    }

    std::vector<pid_t> started;
    for (long i = 0; i < peers; ++i)
    {
        pid_t pid = -1;
        if (int rc = platform::SpawnProcess(args, io, pid))
        {
            // SpawnProcess returns its error code, which is put in errno for AddSysError. The
            // break leaves the loop but not the function, because children already started must
            // still be waited for.
            errno = rc;
            e.AddSysError("Execution Failed", program);
            break;
        }
        started.push_back(pid);
    }
    bool failed = false;
    // The |= does not short-circuit, so each started child is waited for even after an earlier one
    // has failed. Leaving early would leave finished children uncollected.
    for (pid_t pid : started)
        failed |= platform::WaitProcess(pid) != 0;
    // A failed start is already in e, so it goes back to the dispatcher without a confirm. Past
    // this point the confirm is sent only if a child failed; when all succeed, nothing is sent
    // from here.
    if (e.Test()) return;
    if (failed)
    {
        client.IncrementErrors();
        if (confirm.Length()) client.Confirm(confirm);
    }
}

namespace
{
// Names compared by the client's case rule: exact here unless the
// connection says local names fold.
int ClientCompare(const std::string& a, const std::string& b)
{
    return Client::GetClientCase() ? StrPtr::CompareFolded(a.c_str(), b.c_str())
                                   : strcmp(a.c_str(), b.c_str());
}

// The order used for both sorting and the path sets. When local names fold, "Src/a" and "src/A"
// are one entry in a PathSet, so the case rule must not change while such a set is in use.
struct ClientLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return ClientCompare(a, b) < 0;
    }
};
using PathSet = std::set<std::string, ClientLess>;

enum EntryKind
{
    kGone,
    kFile,    // a file, or a link to one (or to nothing)
    kDir,     // a real directory
    kDirLink, // a link to a directory: reported, never walked
};

// Looks at the entry itself first and follows it only if it is a link. The size is that of a
// link's target, or of the link itself when the target cannot be reached. Any lstat failure counts
// as gone, with size 0.
EntryKind KindOf(const std::string& path, int64_t& size)
{
    struct stat ls, st;
    size = 0;
    if (lstat(path.c_str(), &ls) != 0) return kGone;
    if (!S_ISLNK(ls.st_mode))
    {
        size = int64_t(ls.st_size);
        return S_ISDIR(ls.st_mode) ? kDir : kFile;
    }
    if (stat(path.c_str(), &st) == 0)
    {
        size = int64_t(st.st_size);
        return S_ISDIR(st.st_mode) ? kDirLink : kFile;
    }
    size = int64_t(ls.st_size);
    return kFile;
}

// Adds a slash only where one is needed: "/w" and "a" give "/w/a", as do "/w/" and "a", while "/"
// and "a" give "/a". The known paths must be spelled the same way to match.
std::string Join(const std::string& dir, const std::string& name)
{
    return dir.size() > 1 && dir.back() == '/' ? dir + name
           : dir == "/"                        ? dir + name
                                               : dir + "/" + name;
}

// The search for new files under one directory of the workspace.
class AddWalk
{
public:
    // The caller fills the option fields, the view and the known paths first, then runs either
    // Plain or Summary once and reads the result from found.
    AddWalk(Client& client) : client(client) {}

    Client& client;
    ViewMap view;
    bool hasView = false;
    bool traverse = false, skipIgnore = false, skipCurrent = false;
    PathSet known;
    std::vector<std::pair<std::string, int64_t>> found;

    bool Ignored(const std::string& path)
    {
        if (skipIgnore) return false;
        return client.GetIgnore()->IsIgnored(StrPtr(path.c_str(), int(path.size())),
                                             client.GetIgnoreFile(), client.GetConfig()) != 0;
    }

    // Through the view with the server's case rule, for this mapping only.
    bool Maps(const std::string& path)
    {
        // With no mapping lines there is nothing to restrict the walk, so every path counts as
        // mapped.
        if (!hasView) return true;
        // The view follows the server's case rule while the local sets follow the client's. The
        // old mode is saved and put back, otherwise later comparisons that depend on caseMode
        // would run under the wrong rule.
        int saved = caseMode.exchange(client.ServerNoCase() ? 1 : 0, std::memory_order_relaxed);
        StrBuf to;
        int ok = view.MapPath(StrPtr(path.c_str(), int(path.size())), to);
        caseMode.store(saved, std::memory_order_relaxed);
        return ok != 0;
    }

    // The entries of a directory in the client's order; false when it
    // cannot be listed (the error rule has been applied).
    bool List(const std::string& dir, std::vector<std::string>& names)
    {
        std::unique_ptr<FileSys> f(FileSys::NewForType(FST_BINARY));
        f->SetContentCharSet(client.GetContentCharset());
        f->SetPath(StrPtr(dir.c_str(), int(dir.size())));
        Error e;
        std::unique_ptr<StrList> list(f->ListDir(&e));
        if (e.Test())
        {
            client.ReportHandlerError(e);
            return false;
        }
        for (int i = 0; i < list->Size(); ++i)
            names.emplace_back(list->At(i)->Text(), size_t(list->At(i)->Length()));
        // Sorting makes the order of the results independent of the order in which the file system
        // lists names.
        std::sort(names.begin(), names.end(), ClientLess());
        return true;
    }

    // Collects files with their sizes, calling itself for subdirectories if traverse is set. The
    // starting path may itself be a file or a link; it is then taken unless ignored, without
    // asking the view.
    void Plain(const std::string& path)
    {
        int64_t size;
        EntryKind kind = KindOf(path, size);
        if (kind == kGone) return;
        if (kind != kDir)
        {
            if (!Ignored(path)) found.emplace_back(path, size);
            return;
        }
        // An ignored directory is dropped before it is listed, so nothing below it is visited. The
        // recursive call makes this test for each subdirectory too.
        if (Ignored(path)) return;
        std::vector<std::string> names;
        if (!List(path, names)) return;
        for (const std::string& name : names)
        {
            std::string full = Join(path, name);
            if (known.count(full)) continue;
            kind = KindOf(full, size);
            if (kind == kDir)
            {
                if (traverse) Plain(full);
            }
            else if (kind == kDirLink)
            {
                // A link to a directory is matched against the view with a trailing slash, as a
                // directory, but is reported without it: "/w/lnk/" is mapped and "/w/lnk" is
                // added.
                if (Maps(full + "/") && !Ignored(full)) found.emplace_back(full, size);
            }
            else if (kind == kFile && Maps(full) && !Ignored(full))
                found.emplace_back(full, size);
        }
    }

    // The size is a mere filler, since ReconcileAdd sends no sizes for a summary.
    void Report(const std::string& text) { found.emplace_back(text, 0); }

    // One entry for each new file directly in dir and one "..." for
    // each subdirectory that holds anything new.
    void Summary(const std::string& dir, const std::vector<std::string>& depotDirs)
    {
        int64_t size;
        EntryKind kind = KindOf(dir, size);
        if (kind == kGone) return;
        if (kind != kDir)
        {
            if (!Ignored(dir)) Report(dir);
            return;
        }
        std::vector<std::string> names;
        if (!List(dir, names)) return;
        // The server's directory names are relative to dir, so they are joined to it before they
        // can be compared with the full paths of the walk.
        PathSet knownDirs;
        for (const std::string& d : depotDirs)
            knownDirs.insert(Join(dir, d));
        for (const std::string& name : names)
        {
            std::string full = Join(dir, name);
            kind = KindOf(full, size);
            if (kind == kDir)
            {
                if (!traverse) continue;
                // In a directory the server does not know, any mapped file that is not ignored
                // counts as new; in a known one, only files absent from known do. For a hit in
                // "/w/src" the entry covers that directory, but with skipCurrent it covers "/w" as
                // a whole and the walk ends, as nothing more could be added.
                if (Below(full, full, !knownDirs.count(full)))
                {
                    Report(Wildcard(skipCurrent ? dir : full));
                    if (skipCurrent) return;
                }
            }
            else if (kind != kGone && Reportable(full, kind) && !known.count(full))
            {
                Report(skipCurrent ? Wildcard(dir) : full);
                if (skipCurrent) return;
            }
        }
    }

private:
    bool Reportable(const std::string& full, EntryKind kind)
    {
        return Maps(kind == kDirLink ? full + "/" : full) && !Ignored(full);
    }

    static std::string Wildcard(const std::string& dir)
    {
        std::unique_ptr<PathSys> p(PathSys::NewLocal());
        p->AssignLocal(StrPtr(dir.c_str(), int(dir.size())), StrPtr("..."));
        return std::string(p->Text(), size_t(p->Length()));
    }

    // Whether anything new lies under dir; the first find ends the walk.
    bool Below(const std::string& dir, const std::string& top, bool isNew)
    {
        // Depth-first search that stops at the first hit. A directory that cannot be listed counts
        // as holding nothing new, and links to directories are tested as entries but not entered.
        std::vector<std::string> names;
        if (!List(dir, names)) return false;
        for (const std::string& name : names)
        {
            std::string full = Join(dir, name);
            int64_t size;
            EntryKind kind = KindOf(full, size);
            if (kind == kDir)
            {
                if (Below(full, top, isNew)) return true;
            }
            else if (kind != kGone && Reportable(full, kind) && (isNew || !known.count(full)))
                return true;
        }
        return false;
    }
};

std::string Local(const StrPtr& s)
{
    return std::string(s.Text(), size_t(s.Length()));
}
} // namespace

// Tells the server whether one known file is "missing", "exists" or "same", and keeps in the
// shared handle what a later ReconcileAdd needs: the paths that are not new and the number of
// missing files.
void ClientServices::ReconcileEdit(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrPtr* need = client.Need("confirm", &e);
    if (e.Test()) return;
    StrBuf confirm(*need), type, digest, fileSize, time;
    bool hasDigest = false, hasSize = false, hasTime = false;
    if (StrPtr* v = client.Find("type"))
        type.Set(*v);
    else
        type.Set("text");
    if (StrPtr* v = client.Find("digest")) digest.Set(*v), hasDigest = true;
    if (StrPtr* v = client.Find("fileSize")) fileSize.Set(*v), hasSize = true;
    if (StrPtr* v = client.Find("time")) time.Set(*v), hasTime = true;

    // Located as the link itself: a link is compared, never followed.
    StrPtr* typeVar = client.Find("type");
    std::unique_ptr<FileSys> f(client.FileForRequest("path", typeVar, Client::kFileLinkItself, e));
    if (!f) return;

    auto* handle = static_cast<ReconcileHandle*>(
        client.Handles().ObjectOf(StrPtr(ReconcileHandle::kName), &e));
    // Finding no handle is normal for the first file. An error left in e by the lookup would reach
    // the dispatcher, so it is cleared.
    e.Clear();
    if (!handle)
    {
        handle = new ReconcileHandle;
        if (!client.Handles().Register(StrPtr(ReconcileHandle::kName), handle, &e))
        {
            // Without a registered handle the check still runs and answers; only the collecting is
            // dropped, which is why later uses test for null.
            delete handle;
            handle = nullptr;
            client.ReportHandlerError(e);
        }
    }

    const char* status = "exists";
    int st = f->Stat();
    bool linkType = (f->GetType() & FST_MASK) == FST_SYMLINK;
    // Either flag is enough, so a link whose target is gone still counts as present.
    if (!(st & (FSF_EXISTS | FSF_SYMLINK)))
    {
        status = "missing";
        if (handle) ++handle->missing;
    }
    else if (bool(st & FSF_SYMLINK) != linkType)
    {
        // A link where a file is expected, or the reverse, stays "exists" and is never "same". Its
        // path is kept so that ReconcileAdd does not list it as new.
        if (handle) handle->paths.Append()->Set(*f->Path());
    }
    else if (hasDigest)
    {
        if (handle) handle->paths.Append()->Set(*f->Path());
        // The cheap tests come first. With a fileSize of 120 and a local size of 130 no digest is
        // computed and the status stays "exists". An equal time settles it as "same" without
        // reading the file, except for links, and a digest that fails leaves "exists".
        if (!hasSize || f->FileSize() == fileSize.Atoi64())
        {
            if (hasTime && !linkType && f->GetModTime() == time.Atoi())
                status = "same";
            else
            {
                Error local;
                StrBuf hex;
                ClientFile::DigestOf(f.get(), hex, local);
                if (!local.Test() && hex == digest) status = "same";
            }
        }
    }
    client.Put("type", type);
    client.Put("status", status);
    client.Confirm(confirm);
}

// Finds local files the server does not know and sends them back as numbered variables. It runs
// after the ReconcileEdit calls, whose handle tells it which paths to leave out and whether sizes
// are wanted.
void ClientServices::ReconcileAdd(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrPtr* need = client.Need("confirm", &e);
    StrPtr* dirVar = client.TranslatedFnames()->Need("dir", &e);
    if (e.Test()) return;
    StrBuf confirm(*need), dir(*dirVar);
    AddWalk walk(client);
    walk.traverse = client.Find("traverse") != nullptr;
    walk.skipIgnore = client.Find("skipIgnore") != nullptr;
    walk.skipCurrent = client.Find("skipCurrent") != nullptr;
    bool summary = client.Find("summary") != nullptr;

    for (int i = 0;; ++i)
    {
        StrPtr* line = client.TranslatedFnames()->FindAt("mapTable", i);
        if (!line) break;
        int type = 0;
        StrPtr pattern = *line;
        // A leading sign selects the line type and is cut off the pattern: "-/w/tmp/..." becomes
        // type 1 with "/w/tmp/...". A line without a sign is type 0.
        if (pattern.Length() && (pattern.Text()[0] == '-' || pattern.Text()[0] == '+'))
        {
            type = pattern.Text()[0] == '-' ? 1 : 2;
            pattern = StrPtr(pattern.Text() + 1, pattern.Length() - 1);
        }
        walk.view.AddLine(StrBuf(pattern), type);
        walk.hasView = true;
    }
    std::vector<std::string> depotDirs;
    // The loop condition is summary itself, so a plain request reads no directory names; otherwise
    // the first missing index ends the list.
    for (int i = 0; summary; ++i)
    {
        StrPtr* d = client.TranslatedFnames()->FindAt("depotDirs", i);
        if (!d) break;
        depotDirs.push_back(Local(*d));
    }

    Error ignored;
    auto* handle = static_cast<ReconcileHandle*>(
        client.Handles().ObjectOf(StrPtr(ReconcileHandle::kName), &ignored));
    if (!handle && summary)
    {
        handle = new ReconcileHandle;
        if (!client.Handles().Register(StrPtr(ReconcileHandle::kName), handle, &ignored))
        {
            delete handle;
            handle = nullptr;
        }
    }
    if (handle) handle->paths.SortByCase(Client::GetClientCase() ? 0 : 1);
    PathSet skip;
    if (handle)
        for (int i = 0; i < handle->paths.Size(); ++i)
            skip.insert(Local(*handle->paths.At(i)));
    if (summary)
    {
        // Only a summary fills known, because it must decide during the walk whether a directory
        // holds anything new. The plain walk leaves known empty and has the handle's paths
        // filtered out when the results are sent.
        walk.known = skip;
        for (int i = 0;; ++i)
        {
            StrPtr* f = client.TranslatedFnames()->FindAt("depotFiles", i);
            if (!f) break;
            StrBuf n;
            // The server's names are normalized against the working directory, since the set
            // compares whole path strings with those the walk builds.
            WorkspaceGuard::Normalize(*f, client.GetCwd(), n);
            walk.known.insert(Local(n));
        }
    }

    // The walk starts inside the workspace and never leaves it: links
    // below are reported, never followed.
    StrBuf start;
    Error refused;
    // On success start receives the path to walk. A refused directory is reported and still
    // confirmed, so the server gets its answer, with no files in it.
    if (!client.CheckFilePath(dir, Client::kFileLinkItself, 0, start, refused))
    {
        client.ReportHandlerError(refused);
        client.Confirm(confirm);
        return;
    }
    if (summary)
        walk.Summary(Local(start), depotDirs);
    else
        walk.Plain(Local(start));

    int n = 0;
    // Sizes go along only if ReconcileEdit counted at least one missing file, and never with a
    // summary.
    bool sizes = !summary && handle && handle->missing > 0;
    for (const auto& [path, size] : walk.found)
    {
        // Skipped paths do not advance n, so the numbering has no gaps: of three found paths with
        // the second skipped, the others are sent as file 0 and 1. The file and fileSize variables
        // share the same index.
        if (!summary && handle && skip.count(path)) continue;
        client.TranslatedFnames()->PutAt("file", n, StrPtr(path.c_str(), int(path.size())));
        if (sizes)
        {
            std::string s = std::to_string(size);
            client.PutAt("fileSize", n, StrPtr(s.c_str(), int(s.size())));
        }
        ++n;
    }
    client.Confirm(confirm);
}
