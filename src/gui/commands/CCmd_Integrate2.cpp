/*
 * Carries out an integrate, and for a rename the delete of its sources too, as a chain of
 * sub-commands that share m_pClient. Run only stores its arguments; the work happens in BeforeRun,
 * which sets done and feeds the lines of CCmd_Integrate to ParseLine. The sources found there
 * drive the delete, or in a preview a check of each file, while the targets end up in
 * m_PreviewTargets or select records in CollectOpened. Text for the user gathers in m_ErrorText,
 * and m_FatalError cuts the chain short. Each sub-command gives up the client before the next one
 * runs.
 */
#include "CCmd_Integrate2.h"

#include <cwctype>

#include "CCmd_Fstat.h"
#include "CCmd_ListOp.h"
#include "Error.h"
#include "QxAppServices.h"
#include "QxLimits.h"
#include "QxMessages.h"
#include "QxRecordText.h"

namespace
{
// Without its '#' suffix; false when it had none.
bool CutRevision(std::wstring& path)
{
    // Cuts at the first '#', so a range goes as a whole: //depot/a.c#2,#5 becomes //depot/a.c.
    size_t hash = path.find(L'#');
    if (hash == std::wstring::npos) return false;
    path.resize(hash);
    return true;
}

std::wstring Trim(const std::wstring& text)
{
    size_t first = text.find_first_not_of(L" \t\r\n");
    // Blank text has no first character to start from; without this return substr would get npos
    // and throw.
    if (first == std::wstring::npos) return std::wstring();
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}
} // namespace

CCmd_Integrate2::CCmd_Integrate2(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Integrate2";
    m_ReplyMsg = WM_INTEGRATE2_DONE;
    m_ErrorText.clear();
}

bool CCmd_Integrate2::Run(std::vector<std::wstring> sources, std::vector<std::wstring> targets,
                          const std::wstring& branchOrTarget, const std::wstring& revRange,
                          const std::wstring& sourceRoot, const CQxIntegOptions& options)
{
    if (branchOrTarget.empty()) return false;
    m_Sources = std::move(sources);
    m_Targets = std::move(targets);
    m_Spec = branchOrTarget;
    m_RevRange = revRange;
    m_SourceRoot = sourceRoot;
    m_Options = options;
    return CQxCommand::Run();
}

void CCmd_Integrate2::AddAttentionLine(const std::wstring& text)
{
    // The heading goes in only while the text is empty, so several attention lines share one.
    if (m_ErrorText.empty()) m_ErrorText = LoadStringResource(IDS_INTEG_NEEDS_ATTENTION);
    m_ErrorText += L"\n" + text;
    m_AllPlain = false;
}

bool CCmd_Integrate2::ParseLine(const std::wstring& line, std::wstring& source,
                                std::wstring& target)
{
    enum Kind
    {
        kNotPair,
        kPlain,
        kAttention,
        kAddOrBranch,
        kRefused,
    };
    struct Phrase
    {
        const wchar_t* text;
        Kind kind;
    };
    // The first phrase in table order that occurs in the line decides, not the one furthest to the
    // left. For a pair it is also the divider: the target stands before it, the source after it.
    static const Phrase kPhrases[] = {
        {L" - all revision(s) already integrated", kNotPair},
        {L" - branch/sync from ", kPlain},
        {L" - import/sync from ", kAttention},
        {L" - sync/integrate from ", kAttention},
        {L" - sync/delete from ", kAttention},
        {L" - sync/edit from ", kAttention},
        {L" - branch from ", kAddOrBranch},
        {L" - add from ", kAddOrBranch},
        {L" - integrate from ", kAttention},
        {L" - delete from ", kAttention},
        {L" - import from ", kAttention},
        {L" - edit from ", kAttention},
        {L" - can't ", kRefused},
        {L" - is already opened by ", kRefused},
        {L"must sync before integrating", kRefused},
    };
    auto unparsed = [&]
    {
        PostStatusMsg(L"Error: Unable to parse results:\n" + line, kStatusWarning);
        return false;
    };
    for (const Phrase& phrase : kPhrases)
    {
        size_t at = line.find(phrase.text);
        if (at == std::wstring::npos) continue;
        // Kept for the user without a status message, unlike a refusal. It yields no pair, so the
        // file is neither deleted nor counted as affected.
        if (phrase.kind == kNotPair)
        {
            m_ErrorText += L"\n" + line;
            m_AllPlain = false;
            return false;
        }
        if (phrase.kind == kRefused)
        {
            PostStatusMsg(line, kStatusWarning);
            m_ErrorText += L"\n" + line;
            m_AllPlain = false;
            return false;
        }
        // For "//depot/b/x.c#1 - branch from //depot/a/x.c#3" the target becomes //depot/b/x.c and
        // the source //depot/a/x.c once the revisions are cut.
        target = line.substr(0, at);
        source = Trim(line.substr(at + wcslen(phrase.text)));
        // An add or branch is plain only with noCopy and rename both set; either one alone still
        // asks for attention.
        bool attention = phrase.kind == kAttention ||
                         (phrase.kind == kAddOrBranch && !(m_Options.noCopy && m_Options.rename));
        // The cuts come before AddAttentionLine so that the user sees a bare path. A side without
        // '#' then makes the line unparsed, and the caller adds no pair for it.
        bool targetRev = CutRevision(target);
        bool sourceRev = CutRevision(source);
        if (attention) AddAttentionLine(target);
        if (!targetRev || !sourceRev) return unparsed();
        return true;
    }
    m_ErrorText += L"\n" + line;
    m_AllPlain = false;
    return unparsed();
}

void CCmd_Integrate2::CollectOpened(const std::vector<std::wstring>& targets)
{
    CCmd_Fstat fstat(m_pClient);
    fstat.Init(0, false, false, GetServerKey());
    fstat.m_IncludeAddedFiles = true;
    std::vector<std::wstring> all = {L"//..."};
    bool ran = fstat.Run(false, std::move(all), false, 0, true, m_Options.change);
    Error ignored;
    fstat.ReleaseClient(ignored);
    CQxFileStatsList* records = fstat.GetFileStatsList();
    // An empty list counts as a failure too, because BeforeRun calls this only with at least one
    // target.
    if (!ran || !records || records->empty())
    {
        m_ErrorText = L"Unable to Run Opened";
        m_FatalError = true;
        return;
    }
    for (auto& record : *records)
    {
        bool keep = false;
        // An edit may have been open before this integrate, so it must equal one of the targets,
        // case included. Deletes, branches, imports and integrates are kept without that test.
        switch (record->m_MyOpenAction)
        {
        case CQxFileStats::kActionEdit:
            for (const std::wstring& target : targets)
                if (record->m_DepotPath == target) keep = true;
            if (keep) record->m_Unresolved = 1;
            break;
        case CQxFileStats::kActionDelete:
        case CQxFileStats::kActionBranch:
        case CQxFileStats::kActionImport:
            keep = true;
            break;
        case CQxFileStats::kActionIntegrate:
            keep = true;
            record->m_Unresolved = 1;
            break;
        default:
            break;
        }
        if (keep) m_Results.insert(m_Results.begin(), std::move(record));
    }
    // Fewer records than targets means some target is not open in this changelist, so the partial
    // result is dropped. More are accepted, since the actions kept without a match can include
    // files opened earlier.
    if (m_Results.size() < targets.size())
    {
        m_HitMaxFileSeeks = true;
        m_Results.clear();
        std::wstring where = m_Options.change > 0
                                 ? L"Changelist " + std::to_wstring(m_Options.change)
                                 : std::wstring(L"Default Changelist");
        PostStatusMsg(FormatStringResource(IDS_INTEG_NOT_ALL_OPENED, {where}), kStatusWarning,
                      true);
    }
}

void CCmd_Integrate2::BeforeRun(bool* done)
{
    *done = true;
    const std::vector<std::wstring>& sources = m_Sources;
    const std::vector<std::wstring>& targets = m_Targets;
    CQxIntegOptions options = m_Options;
    // A rename within the folder its sources lie in is previewed first: its
    // sources are deleted before the real integrate opens the targets.
    bool sameFolder = false;
    if (options.rename && !options.preview && targets.size() == 1)
    {
        // //depot/dir/... is stripped to //depot/dir/, and the slash that stays keeps
        // //depot/dir2/a.c from passing as inside.
        std::wstring folder = targets[0];
        while (!folder.empty() && (folder.back() == L'.' || folder.back() == L'*'))
            folder.pop_back();
        // Without sources there is nothing to compare, so the folder does not count as the same.
        sameFolder = !sources.empty();
        for (const std::wstring& source : sources)
            if (!StartsWithNoCase(source, folder)) sameFolder = false;
        // Only the local copy becomes a preview; m_Options keeps the caller's choice, which the
        // renaming test and the final run rely on.
        if (sameFolder) options.preview = true;
    }

    CCmd_Integrate integ(m_pClient);
    integ.Init(0, false, false, GetServerKey());
    bool ran = integ.Run(sources, targets, m_Spec, m_RevRange, m_SourceRoot, options);
    Error ignored;
    if (!ran)
    {
        // FinishRename settles what becomes of the changelist, so ChangeDeleted is read after it
        // and the client is released last.
        integ.FinishRename();
        m_ChangeDeleted = integ.ChangeDeleted();
        integ.ReleaseClient(ignored);
        m_ErrorText = L"Unable to Run Integrate";
        m_FatalError = true;
        return;
    }
    m_HadErrors = integ.GetNonFatalError() || integ.GetError();

    // Saved so that a same-folder rename can drop the messages of its preview before the real run
    // is parsed.
    std::wstring textBefore = m_ErrorText;
    bool plainBefore = m_AllPlain;
    std::vector<std::wstring> foundSources, foundTargets;
    auto parseLines = [&](const CCmd_Integrate& run)
    {
        // A same-folder rename parses twice; without clearing, its files would be counted double.
        foundSources.clear();
        foundTargets.clear();
        for (const std::wstring& line : run.GetLineList())
        {
            std::wstring source, target;
            if (ParseLine(line, source, target))
            {
                // Both lists grow at the front together, so equal indexes stay a pair, in the
                // reverse order of the lines.
                foundSources.insert(foundSources.begin(), source);
                foundTargets.insert(foundTargets.begin(), target);
            }
        }
    };
    parseLines(integ);
    bool renaming = m_Options.rename && !m_Options.preview && !foundSources.empty();
    // The changelist's fate waits for the rename's last step.
    if (!(renaming && sameFolder))
    {
        integ.FinishRename();
        m_ChangeDeleted = integ.ChangeDeleted();
    }
    // Read before the release and handed to the last FinishRename, so that a failure in the
    // preview is not lost.
    bool previewFailed = integ.RenameFailed();
    integ.ReleaseClient(ignored);

    if (renaming)
    {
        CCmd_ListOp del(m_pClient);
        del.Init(0, false, false, GetServerKey());
        bool started = del.Run(foundSources, CCmd_ListOp::kDelete, m_Options.change);
        bool deletedSome = !del.GetStrList().empty();
        del.ReleaseClient(ignored);
        if (!started)
        {
            m_ErrorText = L"Unable to Run Delete";
            m_FatalError = true;
            return;
        }
        if (sameFolder)
        {
            CCmd_Integrate real(m_pClient);
            real.Init(0, false, false, GetServerKey());
            bool realRan = real.Run(sources, targets, m_Spec, m_RevRange, m_SourceRoot, m_Options);
            if (realRan)
            {
                // These lines, not the preview's, say what the rename did.
                m_ErrorText = textBefore;
                m_AllPlain = plainBefore;
                parseLines(real);
                m_HadErrors = m_HadErrors || real.GetNonFatalError() || real.GetError();
            }
            // Makes up for the call skipped after the preview, and learns whether any delete was
            // confirmed and whether either pass failed.
            real.FinishRename(deletedSome, previewFailed || !realRan);
            m_ChangeDeleted = real.ChangeDeleted();
            real.ReleaseClient(ignored);
            if (!realRan)
            {
                m_ErrorText = L"Unable to Run Integrate";
                m_FatalError = true;
                return;
            }
        }
    }
    else if (m_Options.rename && !foundSources.empty())
    {
        // Reached only in a preview, since any other rename with pairs took the branch above.
        // Nothing is deleted: each source must have a synced revision, and the first that fails
        // ends the loop.
        for (const std::wstring& source : foundSources)
        {
            CCmd_Fstat fstat(m_pClient);
            fstat.Init(0, false, false, GetServerKey());
            bool started = fstat.RunFile(false, source, false, 0);
            fstat.ReleaseClient(ignored);
            CQxFileStatsList* records = fstat.GetFileStatsList();
            if (!started)
            {
                m_ErrorText += L"\n\nUnable to Run Fstat for " + source;
                m_FatalError = true;
            }
            else if (!records || records->empty() || !records->front()->m_HaveRev)
            {
                m_ErrorText += FormatStringResource(IDS_INTEG_RENAME_NOT_SYNCED, {source});
                m_FatalError = true;
            }
            if (m_FatalError)
            {
                m_AllPlain = false;
                break;
            }
            PostStatusMsg(L"Integrate preview: " + source + L" - deleted", kStatusInfo);
        }
    }

    // Set ahead of the fatal return, so the count is there even when the preview of a rename
    // failed.
    m_Affected = foundTargets.size();
    if (m_FatalError) return;
    if (m_Options.preview)
    {
        m_PreviewTargets = foundTargets;
        m_Affected = m_PreviewTargets.size();
    }
    else if (m_Affected > kMaxInPlaceFiles)
    {
        m_HitMaxFileSeeks = true;
        PostStatusMsg(L"CCmd_Integrate2 hit MAX_FILESEEKS - blowing off incremental update",
                      kStatusQuiet);
    }
    else if (m_Affected > 0)
        CollectOpened(foundTargets);
}
