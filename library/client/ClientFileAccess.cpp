// Which files the server may have the client touch, and the file
// objects for the paths its requests name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "Client.h"
#include "ClientFile.h"
#include "ClientUser.h"
#include "Error.h"
#include "IgnoreRules.h"
#include "MsgClient.h"
#include "WorkspaceGuard.h"

namespace
{
bool IsAnyRoot(const StrPtr& dir, const StrPtr& roots, const StrPtr& base)
{
    const char* d = roots.Text();
    const char* end = d + roots.Length();
    while (d < end)
    {
        const char* semi = static_cast<const char*>(memchr(d, ';', size_t(end - d)));
        const char* stop = semi ? semi : end;
        StrBuf root;
        if (stop > d && WorkspaceGuard::Resolve(StrPtr(d, int(stop - d)), base, 1, root) &&
            root == dir)
            return true;
        d = stop + 1;
    }
    return false;
}
} // namespace

IgnoreRules* Client::GetIgnore()
{
    if (!ignore)
        ignore = new IgnoreRules;
    return ignore;
}

const StrPtr& Client::GetWorkspaceRoot()
{
    if (workspaceRoot.Length())
        return workspaceRoot;
    if (GetClientPath().Length())
        return GetClientPath();
    return GetCwd();
}

int Client::CheckFilePath(const StrPtr& path, int access, int isLink, StrBuf& resolved, Error& e)
{
    WorkspaceGuard::Normalize(path, GetCwd(), resolved);
    StrBuf real, realFollowed;
    // Secrets are compared where they really are: a link or a ".."
    // would not hide them.
    bool linkItself = (access & kFileLinkItself) || isLink;
    bool ok = WorkspaceGuard::Resolve(resolved, GetCwd(), !linkItself, real) &&
              WorkspaceGuard::Resolve(resolved, GetCwd(), 1, realFollowed);
    if (ok)
    {
        for (const StrPtr* secret : {&GetTicketFile(), &GetTrustFile()})
        {
            StrBuf s;
            if (secret->Length() && WorkspaceGuard::Resolve(*secret, GetCwd(), 1, s) &&
                (!StrPtr::CaseCompare(s.Text(), realFollowed.Text()) ||
                    !StrPtr::CaseCompare(s.Text(), real.Text())))
                ok = false;
        }
    }
    if (ok)
        ok = WorkspaceGuard::IsUnder(real, GetWorkspaceRoot(), GetCwd()) ||
             ((access & kFileMayBeTemp) &&
                 WorkspaceGuard::IsUnder(real, WorkspaceGuard::TempFolder(), GetCwd()));
    if (!ok)
        e.AddId(MsgClient::OutsidePath) << path << GetWorkspaceRoot();
    return ok;
}

FileSys* Client::FileForRequest(const char* pathVar, const StrPtr* type, int access, Error& e)
{
    StrPtr* path = TranslatedFnames()->Need(pathVar, &e);
    if (!path)
        return nullptr;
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
    f->SetContentCharSet(charset ? charset->Atoi() : contentCharset);
    StrBuf resolved;
    if (CheckFilePath(*path, access, (t & FST_MASK) == FST_SYMLINK, resolved, e))
        f->SetPath(resolved, &e);
    if (e.GetSeverity() >= E_WARN)
    {
        delete f;
        ReportHandlerError(e);
        return nullptr;
    }
    return f;
}

void Client::RemoveEmptyDirsAbove(const StrPtr& path)
{
    StrBuf at;
    if (!WorkspaceGuard::Resolve(path, GetCwd(), 0, at))
        return;
    const StrPtr& roots = GetWorkspaceRoot();
    for (;;)
    {
        const char* slash = strrchr(at.Text(), '/');
        if (!slash || slash == at.Text())
            return;
        at.SetLength(int(slash - at.Text()));
        at.Terminate();
        // The root itself stays, and so does everything above it.
        if (IsAnyRoot(at, roots, GetCwd()) || !WorkspaceGuard::IsUnder(at, roots, GetCwd()))
            return;
        struct stat st;
        if (lstat(at.Text(), &st) != 0 || !S_ISDIR(st.st_mode) || rmdir(at.Text()) != 0)
            return;
    }
}
