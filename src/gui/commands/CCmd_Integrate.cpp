/*
 * Runs the server's integ, usually one source and target pair per call, and can remove a
 * changelist left over from a failed rename. Run fixes the options and chooses which list to step
 * through; CheckMoreFiles and AddNextFileArgs then replace only the arguments after
 * m_FileArgsStart. Result lines are kept in m_Lines and batched for the status pane. Errors set
 * flags that later lines, RenameFailed and FinishRename depend on, so FinishRename belongs after
 * the run, when lines and flags are complete.
 */
#include "CCmd_Integrate.h"

#include <chrono>
#include <cwctype>

#include "CCmd_Delete.h"
#include "CQxAppState.h"
#include "Error.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"

namespace
{
const wchar_t kAllFiles[] = L"//...";

uint64_t NowMs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The fallback wins whenever it occurs in the path, so a path mixing both kinds follows it;
// otherwise the kind found is used.
wchar_t SeparatorOf(const std::wstring& path, wchar_t fallback)
{
    if (path.find(fallback) != std::wstring::npos) return fallback;
    if (path.find(L'/') != std::wstring::npos) return L'/';
    if (path.find(L'\\') != std::wstring::npos) return L'\\';
    return fallback;
}
} // namespace

CCmd_Integrate::CCmd_Integrate(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Integrate";
    m_ReplyMsg = WM_INTEGRATE_DONE;
}

CCmd_Integrate::~CCmd_Integrate() = default;

bool CCmd_Integrate::Run(std::vector<std::wstring> sources, std::vector<std::wstring> targets,
                         const std::wstring& branchOrTarget, const std::wstring& revRange,
                         const std::wstring& sourceRoot, const CQxIntegOptions& options)
{
    int level = QxServerLevel();
    m_Options = options;
    m_Spec = branchOrTarget;
    m_RevRange = revRange;
    m_SourceRoot = sourceRoot;
    ClearArgs(0);
    AddArg(L"integ");
    if (level >= kLevelShowBase) AddArg(L"-o");
    if (options.change > 0)
    {
        AddArg(L"-c");
        AddArg(options.change);
    }
    if (options.reverse) AddArg(L"-r");
    if (options.noCopy) AddArg(L"-v");
    // Mode 2, or a server without the modes, gets the plain "-d"; mode 1 gives "-Dt" and any other
    // value "-Ds".
    if (options.deletedFiles && level >= kLevelIntegrateDeleted)
        AddArg(options.deletedMode == 2 || level < kLevelIntegrateDeletedModes ? L"-d"
               : options.deletedMode == 1                                      ? L"-Dt"
                                                                               : L"-Ds");
    // Indirect wins when both are chosen. If the server is too old for "-I", the baseless choice
    // is still considered.
    if (options.indirect && level >= kLevelIntegrateIndirect)
        AddArg(L"-I");
    else if (options.baseless && level >= kLevelIntegrateBaseless)
        AddArg(L"-i");
    if (options.propagateType && level >= kLevelIntegrateFileType) AddArg(L"-t");
    if (options.baseViaDelete && level >= kLevelIntegrateDeleteBase) AddArg(L"-Di");
    if (options.force) AddArg(L"-f");
    if (options.noIndirect && level >= kLevelIntegrateOneSource) AddArg(L"-1");
    if (options.preview) AddArg(L"-n");
    if (options.haveBase && level >= kLevelIntegrateHaveBase) AddArg(L"-h");
    if (options.branchMode)
    {
        AddArg(L"-b");
        AddArg(branchOrTarget);
    }
    size_t sourceCount = sources.size();
    size_t targetCount = targets.size();
    m_BranchWithSources = options.branchMode && options.branchWithSources == 1 &&
                          level >= kLevelBranchWithSources && sourceCount > 0;
    // This must be the last option, because the source file is expected right behind it.
    // m_FileArgsStart is taken afterwards, so "-s" is repeated in every call.
    if (m_BranchWithSources || options.withS) AddArg(L"-s");
    m_FileArgsStart = int(m_Args.size());

    // Without sources, one target goes out directly with the revision range, several are stepped
    // through, and with none the range alone is sent if there is one.
    if (!sourceCount && !m_BranchWithSources)
    {
        if (targetCount == 1)
            AddArg(targets[0] + revRange);
        else if (targetCount > 1)
        {
            m_IterateSources = false;
            m_Iterated = std::move(targets);
            m_Iterating = true;
        }
        else if (!revRange.empty())
            AddArg(revRange);
    }
    else if (sourceCount == 1 && sources[0] == kAllFiles && targetCount == 1 &&
             targets[0] == kAllFiles)
    {
        AddArg(std::wstring(kAllFiles) + revRange);
        AddArg(kAllFiles);
    }
    else if (sourceCount == 1 && sources[0] == kAllFiles && !targetCount && !revRange.empty())
        AddArg(revRange);
    else
    {
        // A first source of "//..." stands for everything, so the targets are stepped through
        // instead. The test is made before the move, which empties the list it reads.
        m_IterateSources = sources[0] != kAllFiles;
        m_Iterated = m_IterateSources ? std::move(sources) : std::move(targets);
        m_Iterating = true;
    }
    if (m_Iterating)
    {
        // Set before AddNextFileArgs, because TargetFor reads it while building the first pair.
        m_SeveralFiles = m_Iterated.size() > 1;
        AddNextFileArgs();
    }
    m_LastFlush = NowMs();
    return CQxCommand::Run();
}

// Places a source under the target spec. With spec "//depot/rel/..." and root "//depot/main", the
// source "//depot/main/src/a.c" becomes "//depot/rel/src/a.c". A spec without a wildcard is
// returned as it is.
std::wstring CCmd_Integrate::TargetFor(const std::wstring& source) const
{
    CQxAppState* app = GetAppState();
    bool local = app && app->m_Settings.m_ShowEntireDepot.load(std::memory_order_relaxed) > 1;
    wchar_t fallback = local ? L'\\' : L'/';
    wchar_t targetSep = SeparatorOf(m_Spec, fallback);
    wchar_t sourceSep = SeparatorOf(source, fallback);
    std::wstring wildcard = std::wstring(1, targetSep) + L"...";
    size_t inTarget = m_Spec.find(wildcard);
    size_t inSource = source.find(wildcard);
    auto relative = [&](const std::wstring& path)
    {
        // The character after the root must be a separator, so root "//depot/main" does not match
        // "//depot/main2/a.c". Such a path contributes only its last part, "/a.c". A root stored
        // with a trailing separator would fail this test for the files below it.
        if (!m_SourceRoot.empty() && StartsWithNoCase(path, m_SourceRoot) &&
            (path.size() == m_SourceRoot.size() || path[m_SourceRoot.size()] == sourceSep))
            return path.substr(m_SourceRoot.size());
        size_t last = path.rfind(sourceSep);
        return last == std::wstring::npos ? path : path.substr(last);
    };
    if (inSource == std::wstring::npos && inTarget != std::wstring::npos)
        return m_Spec.substr(0, inTarget) + relative(source);
    // With several entries each wildcard source needs its own folder: "//depot/main/src/..." goes
    // to "//depot/rel/src/...". A single one uses the spec unchanged.
    if (inSource != std::wstring::npos && inTarget != std::wstring::npos && m_SeveralFiles)
        return m_Spec.substr(0, inTarget) + relative(source.substr(0, inSource)) + wildcard;
    return m_Spec;
}

bool CCmd_Integrate::AddNextFileArgs()
{
    // Answers true when no entry was left to load and false otherwise; CheckMoreFiles passes the
    // answer on as its done flag.
    if (!m_Iterating) return false;
    ClearArgs(m_FileArgsStart);
    if (m_Next >= m_Iterated.size())
    {
        m_Exhausted = true;
        return true;
    }
    const std::wstring& entry = m_Iterated[m_Next++];
    if (m_BranchWithSources && m_IterateSources)
    {
        AddArg(entry + m_RevRange);
        AddArg(kAllFiles);
    }
    else if (m_BranchWithSources)
    {
        AddArg(std::wstring(kAllFiles) + m_RevRange);
        AddArg(entry);
    }
    else if (m_Options.branchMode)
        AddArg(entry + m_RevRange);
    else
    {
        AddArg(entry + m_RevRange);
        AddArg(TargetFor(entry));
    }
    // Noted while the last entry is being loaded, so the check after its call ends the run without
    // another call that has no files.
    if (m_Next >= m_Iterated.size()) m_Exhausted = true;
    return false;
}

void CCmd_Integrate::CheckMoreFiles(bool* done)
{
    // One pair per call until the iterated list is used up.
    if (!m_Iterating || m_Exhausted)
        *done = true;
    else
        *done = AddNextFileArgs();
}

void CCmd_Integrate::Flush()
{
    if (!m_Batch.empty()) PostStatusLines(std::move(m_Batch), kStatusInfo);
    // A moved-from vector has no guaranteed content, so it is cleared before reuse.
    m_Batch.clear();
    m_LastFlush = NowMs();
}

void CCmd_Integrate::OnOutputInfo(char, const std::wstring& match, const std::wstring& display)
{
    if (QuitNow()) return;
    std::wstring line = match;
    // Refusals stay out of the status batch and go only to the line list. "a.c - can't integrate
    // without -i flag" is cut before " without" and completed with the program's own hint.
    if (Contains(line, L" - can't "))
    {
        bool refused = Contains(line, L"can't integrate") || Contains(line, L"can't branch") ||
                       Contains(line, L"can't delete");
        if (size_t at = line.find(L" without -i flag"); refused && at != std::wstring::npos)
            line = line.substr(0, at) + LoadStringResource(IDS_INTEG_NEEDS_BASELESS);
        else if (size_t d = line.find(L" without -d flag"); refused && d != std::wstring::npos)
            line = line.substr(0, d) + LoadStringResource(IDS_INTEG_NEEDS_DELETED);
    }
    else
    {
        std::wstring status = display;
        if (m_Options.preview) status = LoadStringResource(IDS_INTEG_PREVIEW_PREFIX) + status;
        if (m_ErrorSeen) status = LoadStringResource(IDS_INTEG_AFTER_ERROR_PREFIX) + status;
        m_Batch.push_back(status);
        // Time is checked only when a line arrives; lines still waiting at the end are posted by
        // AfterRun.
        if (NowMs() - m_LastFlush > kFlushMs) Flush();
    }
    // The first line after a clobber or file name error is left out of m_Lines, which keeps
    // FinishRename from counting it as an opened file. The flag covers that one line only.
    if (m_ErrorSeen)
        m_ErrorSeen = false;
    else
        m_Lines.push_front(line);
}

void CCmd_Integrate::OnOutputError(char level, const std::wstring& match,
                                   const std::wstring& display)
{
    CQxCommand::OnOutputError(level, match, display);
    if (!m_FatalError) return;
    const Error* e = GetCurrentError();
    int generic = e ? e->GetGeneric() : level - '0';
    // The base has already marked the error fatal; a generic code below 32 is turned back into a
    // non-fatal one so the remaining pairs still run. Without an Error object the level digit is
    // used, so '3' counts as 3. Truly fatal errors drop the waiting status lines.
    if (generic < 32)
    {
        m_FatalError = false;
        m_NonFatalError = true;
    }
    else
        m_Batch.clear();
}

bool CCmd_Integrate::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    if (StartsWith(match, L"Can't clobber writable file") ||
        Contains(match, L"The filename, directory name, or volume label syntax is incorrect"))
    {
        // Posts the waiting lines first, so they appear ahead of the error.
        Flush();
        m_ErrorSeen = true;
    }
    // During a rename with a changelist any error reaching this point is remembered. It still
    // counts in RenameFailed after OnOutputError has made the error non-fatal.
    if (m_Options.rename && m_Options.change > 0) m_DeleteChange = true;
    return false;
}

void CCmd_Integrate::AfterRun()
{
    Flush();
}

bool CCmd_Integrate::RenameFailed() const
{
    return m_DeleteChange || (m_FatalError && m_Options.rename && m_Options.change > 0);
}

void CCmd_Integrate::FinishRename(bool openedElsewhere, bool failedElsewhere)
{
    if (!m_Batch.empty()) Flush();
    // Deletion needs a failure here or in another step, a changelist made for this rename, and no
    // file opened elsewhere. The loop below then looks for " from " in the result lines as the
    // sign that this integrate opened something.
    bool failed = RenameFailed() || (failedElsewhere && m_Options.rename && m_Options.change > 0);
    // Only a changelist made for this rename, and only while it is empty.
    if (!failed || !m_Options.changeMadeForRename || openedElsewhere) return;
    for (const std::wstring& line : m_Lines)
        if (Contains(line, L" from ")) return; // something was opened in it

    // Uses this command's connection, so it must run before that connection is given up.
    CCmd_Delete del(m_pClient);
    del.Init(0, false, false, GetServerKey());
    del.m_CallerFlag = true;
    m_ChangeDeleted =
        del.Run(CCmd_Delete::kChange, std::to_wstring(m_Options.change)) && !del.GetError();
    // A failure to release the connection does not change m_ChangeDeleted, which is already
    // decided.
    Error ignored;
    del.ReleaseClient(ignored);
}
