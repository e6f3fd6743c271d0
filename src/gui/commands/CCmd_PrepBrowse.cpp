/*
 * Fetches a file, or its annotated lines, into a read-only style temporary copy for viewing.
 * PrepareTempFile claims a free name first; then Run or RunAnnotate builds the command around it.
 * Depending on CopyWrittenHere, the client library writes the copy itself or OnOutputText writes
 * it piece by piece. While the library writes, the workspace root points at the temporary folder,
 * and it is put back afterwards.
 */
#include "CCmd_PrepBrowse.h"

#include "QxCommandSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <cwctype>

#include "CGuiClient.h"
#include "CQxAppState.h"
#include "Client.h"
#include "Error.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxServerLevels.h"

// Shared by all instances, so that successive copies get different numbers.
std::atomic<int> CCmd_PrepBrowse::s_NameCounter{0};

namespace
{
constexpr int kMaxCopyNumber = 99;

bool Contains(const std::wstring& text, const wchar_t* part, size_t from = 0)
{
    return text.find(part, from) != std::wstring::npos;
}

std::wstring TrimRightSpace(const std::wstring& text)
{
    size_t end = text.find_last_not_of(L" \t\r\n");
    return end == std::wstring::npos ? std::wstring() : text.substr(0, end + 1);
}
} // namespace

CCmd_PrepBrowse::CCmd_PrepBrowse(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"PrepBrowse";
    m_ReplyMsg = WM_PREPBROWSE_DONE;
}

CCmd_PrepBrowse::~CCmd_PrepBrowse()
{
    // Covers a command destroyed before AfterRun ran; otherwise a shared client would keep the
    // temporary folder as its root.
    RestoreWorkspaceRoot();
}

void CCmd_PrepBrowse::BeforeRun(bool*)
{
    if (CopyWrittenHere() || m_TempFilePath.empty()) return;
    Client* client = m_pClient->GetClientObject();
    const StrPtr& root = client->GetWorkspaceRoot();
    // The root is copied, since SetWorkspaceRoot below replaces it, and it stays in the client's
    // own bytes so that no conversion can alter it.
    m_SavedRoot.assign(root.Text(), size_t(root.Length()));
    m_RootChanged = true;
    std::wstring folder = m_TempFilePath.substr(0, m_TempFilePath.rfind(L'/'));
    client->SetWorkspaceRoot(ToServerCharSet(folder).Ptr());
}

void CCmd_PrepBrowse::AfterRun()
{
    RestoreWorkspaceRoot();
    // The client library writes a printed copy with the file type's
    // permissions: a copy is only read, and never runs.
    if (m_TempFilePath.empty()) return;
    const CNarrowText path = ToServerCharSet(m_TempFilePath);
    struct stat st;
    // lstat does not follow a symbolic link, so the mode is changed only when the path itself is a
    // regular file. The mask drops the three execute bits: 0755 becomes 0644.
    if (lstat(path.Bytes().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        chmod(path.Bytes().c_str(), st.st_mode & 07666);
}

void CCmd_PrepBrowse::RestoreWorkspaceRoot()
{
    // The flag makes a second call harmless, as AfterRun and the destructor both come here.
    if (!m_RootChanged || !m_pClient) return;
    m_RootChanged = false;
    m_pClient->GetClientObject()->SetWorkspaceRoot(
        StrPtr(m_SavedRoot.c_str(), int(m_SavedRoot.size())));
}

// Maps a server file type to the kind of local file. Raw copies skip the text, unicode and utf16
// cases, and types not recognised fall back to binary.
FileSysType CCmd_PrepBrowse::CopyKind(const std::wstring& type, bool raw)
{
    if (!raw && Contains(type, L"text"))
    {
        size_t plus = type.find(L'+');
        // The search for the modifier starts behind the plus, because "text" itself contains an x:
        // "text+k" is plain text, "text+x" is executable text.
        if (plus != std::wstring::npos)
            return Contains(type, L"x", plus + 1) ? FST_TEXT | FST_M_EXEC : FST_TEXT;
        if (type == L"text" || type == L"ktext" || type == L"ltext" || type == L"ctext")
            return FST_TEXT;
        if (type == L"xtext" || type == L"kxtext" || type == L"cxtext")
            return FST_TEXT | FST_M_EXEC;
        return FST_BINARY;
    }
    if (!raw && Contains(type, L"unicode"))
        return Contains(type, L"x") ? FST_UNICODE | FST_M_EXEC : FST_UNICODE;
    if (!raw && Contains(type, L"utf16")) return FST_UTF16;
    if ((Contains(type, L"binary") && Contains(type, L"x")) || type == L"xtempobj")
        return FST_BINARY | FST_M_EXEC;
    return FST_BINARY;
}

// Returns false so that a caller can report the failure and leave in one statement.
bool CCmd_PrepBrowse::Fail(const std::wstring& text, const std::wstring& path)
{
    m_ErrorText = text + path;
    PostStatusMsg(m_ErrorText, kStatusError);
    m_FatalError = true;
    return false;
}

// Chooses the name of the copy and creates the file, so the name is taken before the command runs.
// On success m_TempFilePath and m_pCopyFile are set.
bool CCmd_PrepBrowse::PrepareTempFile(const std::wstring& specIn, const std::wstring& fileType,
                                      int revision, bool raw)
{
    std::wstring spec = specIn;
    std::wstring revName;
    size_t at = spec.find(L'@');
    if (at != std::wstring::npos)
    {
        revName = spec.substr(at + 1);
        // Slashes and other signs become underscores, so a label cannot add a folder to the name:
        // "a.c@rel/1" gives "rel_1".
        for (wchar_t& c : revName)
            if (!iswalnum(c)) c = L'_';
        spec.erase(at);
    }
    else if (revision == kHeadRevision)
        revName = L"Head-Rev";

    size_t slash = spec.find_last_of(L"/\\");
    if (slash == std::wstring::npos || slash == 0) return Fail(L"Invalid filespec:\n ", specIn);
    std::wstring fileName = spec.substr(slash + 1);

    // A copy is only read: it never gets execute permission, so that no
    // viewer or desktop can run a file the server sent.
    const FileSysType kind = CopyKind(fileType, raw) & ~FileSysType(FST_M_EXEC);
    CQxAppState* app = GetAppState();
    std::wstring folder = app ? app->m_Settings.m_TempFiles.Get() : std::wstring();
    // Trailing slashes are dropped because the prefix check below adds exactly one; a lone "/" is
    // kept.
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    CNarrowText narrowFolder = ToServerCharSet(folder);
    if (!QxPrivateFolder(narrowFolder.Bytes()))
        return Fail(L"Error opening temporary file:\n ", folder);

    m_pCopyFile.reset();
    int last = s_NameCounter.load();
    std::wstring path;
    // Tries the numbers after the last one used, wraps past 99 to 0 and stops on returning to it.
    // After 97 come 98, 99, 0 and so on up to 96; from 0 it tries 1 to 99.
    for (int number = last + 1;; ++number)
    {
        if (number > kMaxCopyNumber)
        {
            if (last == 0) break;
            number = 0;
        }
        if (number == last) break;
        std::wstring name = revName.empty() ? L"ReadOnly-" + std::to_wstring(number) + L"-Rev-" +
                                                  std::to_wstring(revision) + L"-" + fileName
                                            : L"ReadOnly-" + std::to_wstring(number) + L"-" +
                                                  revName + L"-" + fileName;
        name = QxSafeFileName(name);
        path = folder + L"/" + name;
        CNarrowText narrow = ToServerCharSet(path);
        // What the conversion made of the name must still be one
        // component of the folder.
        const std::string& bytes = narrow.Bytes();
        if (bytes.compare(0, narrowFolder.Bytes().size() + 1, narrowFolder.Bytes() + "/") != 0 ||
            bytes.find('/', narrowFolder.Bytes().size() + 1) != std::string::npos)
            continue;
        // Exclusive creation makes the open fail when the file exists, so two commands that read
        // the same counter value cannot both take one name.
        std::unique_ptr<FileSys> copy(FileSys::NewForType(kind | FST_M_EXCL));
        copy->SetPath(narrow.Ptr());
        copy->SetPerm(m_Annotate && m_Header ? FPM_RW : FPM_RO);
        Error e;
        copy->Open(FOM_WRITE, &e);
        if (e.GetSeverity() > E_INFO) continue; // taken (or not creatable): the next number
        s_NameCounter.store(number);
        m_pCopyFile = std::move(copy);
        break;
    }
    if (!m_pCopyFile) return Fail(L"Error opening temporary file:\n ", path);
    m_TempFilePath = path;
    if (!CopyWrittenHere())
    {
        // The client library writes the copy, named by "-o".
        Error e;
        // Closing leaves the empty file in place, which keeps the name taken until the library
        // writes to it.
        m_pCopyFile->Close(&e);
    }
    else
        m_pCopyFile->SetDeleteOnClose(); // until the last piece arrives
    return true;
}

// True when the server cannot print to a file, or for annotate, whose output arrives as text.
bool CCmd_PrepBrowse::CopyWrittenHere() const
{
    return QxServerLevel() < kLevelPrintToFile || m_Annotate;
}

bool CCmd_PrepBrowse::Run(const std::wstring& spec, const std::wstring& fileType, int revision,
                          bool raw)
{
    if (!PrepareTempFile(spec, fileType, revision, raw)) return false;
    m_ByteCount = 0;
    ClearArgs(0);
    AddArg(L"print");
    if (QxServerLevel() >= kLevelPrintToFile)
    {
        AddArg(L"-o");
        AddArg(m_TempFilePath);
    }
    // Quiet mode leaves out the header line, which would otherwise become part of a copy written
    // here.
    AddArg(L"-q");
    AddArg(revision >= 0 ? spec + L"#" + std::to_wstring(revision) : spec);
    return CQxCommand::Run();
}

bool CCmd_PrepBrowse::RunAnnotate(bool header, const std::wstring& spec,
                                  const std::wstring& fileType, bool all, bool changes, bool quiet,
                                  int revision, int whiteSpace, bool integrations)
{
    int level = QxServerLevel();
    if (level < kLevelAnnotate) return false;
    m_Annotate = true;
    m_Header = header;
    // Raw gives a binary file, so the line ends that OnOutputText adds are written unchanged.
    if (!PrepareTempFile(spec, fileType, revision, true)) return false;
    m_ByteCount = 0;
    ClearArgs(0);
    AddArg(L"annotate");
    if (all) AddArg(L"-a");
    if (changes) AddArg(L"-c");
    if (quiet) AddArg(L"-q");
    m_Revision = revision;
    if (level >= kLevelAnnotateOptions)
    {
        if (whiteSpace == 1)
            AddArg(L"-db");
        else if (whiteSpace == 2)
            AddArg(L"-dw");
        if (integrations) AddArg(L"-i");
    }
    AddArg(revision >= 0 && !header ? spec + L"#" + std::to_wstring(revision) : spec);
    return CQxCommand::Run();
}

void CCmd_PrepBrowse::OnOutputText(const std::wstring& text, int length)
{
    if (!CopyWrittenHere() || !m_pCopyFile) return;
    // A piece with a length is written; a length of 0 marks the end and leads to the closing steps
    // below.
    if (length > 0)
    {
        m_ByteCount += length;
        CNarrowText narrow = ToServerCharSet(m_Annotate ? TrimRightSpace(text) + L"\r\n" : text);
        Error e;
        m_pCopyFile->Write(narrow.Bytes().data(), int(narrow.Bytes().size()), &e);
        return;
    }
    // Sizes from 10000 on are shown in whole KB, rounded down: 9999 gives "9999 bytes", 10240
    // gives "10 KB".
    std::wstring done =
        m_ByteCount >= 10000
            ? L"Retrieved " + m_TempFilePath + L", " + std::to_wstring(m_ByteCount / 1024) + L" KB"
            : L"Retrieved " + m_TempFilePath + L", " + std::to_wstring(m_ByteCount) + L" bytes";
    PostStatusMsg(done, kStatusInfo);
    // Must come before Close, which would otherwise delete the finished copy.
    m_pCopyFile->ClearDeleteOnClose();
    Error e;
    m_pCopyFile->Close(&e);
}

void CCmd_PrepBrowse::OnOutputInfo(char, const std::wstring&, const std::wstring& display)
{
    // For annotate, a line naming a change is the file's header: it goes into the copy when a
    // header was asked for, else to the status pane.
    if (m_Annotate && Contains(display, L" change", 1))
    {
        if (m_Header)
            OnOutputText(display, int(display.size()));
        else
            PostStatusMsg(display, kStatusInfo);
        return;
    }
    if (QuitNow()) return;
    PostStatusMsg(display, kStatusWarning);
}

bool CCmd_PrepBrowse::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    // Only notes that the file or revision is missing; returning false leaves the error to the
    // usual handling.
    if (Contains(match, L" - no file(s) at that revision") ||
        Contains(match, L" - no such file(s)"))
        m_NotFound = true;
    return false;
}
