/*
 * Drives a resolve with a base, in which the user takes yours, theirs or the merged result. Create
 * shows the chunk counts and keeps a digest of the result file as it was at opening; AcceptMerged
 * compares a fresh digest with it to tell which outcome to report. m_Side selects the captions,
 * the diff, the menu and the accept path. The merge object is reached through the request's
 * WithMerge, and the shown status is renewed when the window is activated and after the merge tool
 * has run.
 */
#include "CMerge3Dlg.h"

#include "CQxAppState.h"
#include "CQxLauncher.h"
#include "CQxResolveRequest.h"
#include "CQxSettings.h"
#include "ClientMerge.h"
#include "CommandIds.h"
#include "Error.h"
#include "FileSys.h"
#include "IQxWindowHost.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerText.h"
#include "ResourceModule.h"
#include "StrBuf.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace guiplatform;
using CommandIds::ToWx;

namespace
{
// Below this server level a text merge cannot compare the head revision.
constexpr int kHeadDiffLevel = 10;

// Values other than the three inputs mean the result file. The pointer may be null, which Digest
// checks for.
FileSys* FileOf(ClientMerge& merge, CMergeDlgBase::MergeFile file)
{
    switch (file)
    {
    case CMergeDlgBase::kBaseFile:
        return merge.BaseFile();
    case CMergeDlgBase::kYoursFile:
        return merge.YourFile();
    case CMergeDlgBase::kTheirsFile:
        return merge.TheirFile();
    default:
        return merge.ResultFile();
    }
}
} // namespace

CMerge3Dlg::CMerge3Dlg(wxWindow* owner) : CMergeDlgBase(owner, IDD_MERGE3)
{
    // Later code uses m_Side as an index into arrays of three, so it has a valid value before
    // Create chooses one.
    m_Side = kResult;
}

CMerge3Dlg::~CMerge3Dlg()
{
    // The user did something: the next automatic poll may wait.
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->DelayAutoRefresh();
}

bool CMerge3Dlg::Create()
{
    if (!LoadTemplate()) return false;
    SetName("Merge3Dlg");
    CQxAppState* app = GetAppState();
    // The tool button is disabled only when the internal merge program is off and no other is set.
    if (app && app->m_Settings.m_MergeAppInternal.load() == 0 &&
        app->m_Settings.m_MergeApp.Get().empty())
        if (wxWindow* tool = FindWindow(ToWx(IDC_MERGE_RUN_TOOL))) tool->Disable();
    // The loop counts through the ids, so the five re-resolve controls must keep consecutive
    // numbers.
    if (!m_bReResolve)
        for (uint32_t id = IDC_MERGE_RERESOLVE_1; id <= IDC_MERGE_RERESOLVE_5; ++id)
            if (wxWindow* w = FindWindow(ToWx(id))) w->Hide();
    if (m_pRequest)
        m_pRequest->WithMerge(
            [&](ClientMerge& merge)
            {
                // The order yours, theirs, both, conflicts is shared with the counts array below,
                // and OnAccept relies on indices 0 and 3.
                m_Chunks[0] = merge.YourChunks();
                m_Chunks[1] = merge.TheirChunks();
                m_Chunks[2] = merge.BothChunks();
                m_Chunks[3] = merge.ConflictChunks();
            });
    const uint32_t counts[] = {IDC_MERGE_YOURS_CHUNKS, IDC_MERGE_THEIRS_CHUNKS,
                               IDC_MERGE_BOTH_CHUNKS, IDC_MERGE_CONFLICT_CHUNKS};
    for (int i = 0; i < 4; ++i)
        if (wxWindow* w = FindWindow(ToWx(counts[i])))
            w->SetLabel(wxString::Format("%d", m_Chunks[i]));
    // The first status comes from the conflict count; UpdateMergeStatus later asks the merge about
    // its markers instead.
    m_ResultStatus =
        LoadStringResource(m_Chunks[3] > 0 ? IDS_MERGE_STATUS_CONFLICTS : IDS_MERGE_STATUS_READY);
    if (auto* status = dynamic_cast<wxTextCtrl*>(FindWindow(ToWx(IDC_MERGE_RESULT_STATUS))))
        status->ChangeValue(m_ResultStatus);
    std::wstring error;
    // This digest is the baseline for telling whether the result was changed while the dialog was
    // open. A failure without text means there was no request or no file, and is not reported.
    if (!Digest(kResultFile, m_OpeningDigest, error) && !error.empty())
        ReportFileError(IDS_MERGE_FILE_ERROR, error);
    m_bTextFile = m_pRequest && m_pRequest->m_TextFile;
    RestorePlacement();
    const int preferred = app ? app->m_Settings.m_Resolve3wayDefault.load() : kResult;
    // A setting other than yours or theirs falls back to the result.
    SelectSide(preferred == kYours || preferred == kTheirs ? preferred : kResult);

    for (uint32_t id : {ID_MERGE_DIFF_YOURS_THEIRS, ID_MERGE_DIFF_THEIRS_YOURS,
                        ID_MERGE_DIFF_YOURS_RESULT, ID_MERGE_DIFF_THEIRS_RESULT})
        Bind(wxEVT_MENU, &CMerge3Dlg::OnMenuItem, this, ToWx(id));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRunMergeTool(); }, ToWx(IDC_MERGE_RUN_TOOL));
    Bind(wxEVT_ACTIVATE,
         [this](wxActivateEvent& event)
         {
             event.Skip();
             // The user may come back from editing the result elsewhere, so the status is read
             // again. CallAfter puts that off until the activation has been handled.
             if (event.GetActive()) CallAfter([this] { UpdateMergeStatus(); });
         });
    Bind(wxEVT_SHOW,
         [this](wxShowEvent& event)
         {
             event.Skip();
             // The merge program asked for at once starts with the first showing.
             if (event.IsShown() && m_bRunMergeTool)
             {
                 // Cleared first, so that a later showing does not start the tool again. The
                 // deferred call lets the show event finish before the tool is run.
                 m_bRunMergeTool = false;
                 CallAfter([this] { OnRunMergeTool(); });
             }
         });
    return true;
}

void CMerge3Dlg::ApplySide()
{
    // Both arrays are indexed by m_Side and must stay in the order yours, theirs, result.
    const uint32_t accept[] = {IDS_MERGE_CAPTION_ACCEPT_YOURS, IDS_MERGE_CAPTION_ACCEPT_THEIRS,
                               IDS_MERGE_CAPTION_ACCEPT_RESULT};
    const uint32_t open[] = {IDS_MERGE_CAPTION_OPEN, IDS_MERGE_CAPTION_OPEN_THEIRS,
                             IDS_MERGE_CAPTION_OPEN};
    if (wxWindow* w = FindWindow(ToWx(IDC_MERGE_ACCEPT)))
        w->SetLabel(LoadStringResource(accept[m_Side]));
    if (wxWindow* w = FindWindow(ToWx(IDC_MERGE_OPEN)))
        w->SetLabel(LoadStringResource(open[m_Side]));
}

bool CMerge3Dlg::Digest(MergeFile file, std::wstring& digest, std::wstring& error) const
{
    bool done = false;
    // Cleared so that callers can tell two failures apart: false with text is a file error, false
    // without text means there was nothing to read. On failure the digest keeps its old value.
    error.clear();
    if (!m_pRequest) return false;
    m_pRequest->WithMerge(
        [&](ClientMerge& merge)
        {
            FileSys* f = FileOf(merge, file);
            if (!f) return;
            StrBuf hex;
            Error e;
            f->ContentDigest(hex, &e);
            // Warnings count as failures too; only milder messages let the digest through.
            if (e.GetSeverity() >= E_WARN)
            {
                error = ErrorToString(e, 0);
                return;
            }
            digest = FromServerCharSet(hex);
            done = true;
        });
    return done;
}

bool CMerge3Dlg::MayAcceptResult() const
{
    bool clean = false;
    // Only the answer 1 counts as resolved. Without a request the answer is false.
    if (m_pRequest)
        m_pRequest->WithMerge([&](ClientMerge& merge) { clean = merge.MarkersResolved() == 1; });
    return clean;
}

void CMerge3Dlg::UpdateMergeStatus()
{
    if (!m_pRequest || !m_pRequest->GetMerge()) return;
    m_ResultStatus =
        LoadStringResource(MayAcceptResult() ? IDS_MERGE_STATUS_READY : IDS_MERGE_STATUS_CONFLICTS);
    if (auto* status = dynamic_cast<wxTextCtrl*>(FindWindow(ToWx(IDC_MERGE_RESULT_STATUS))))
        status->ChangeValue(m_ResultStatus);
}

void CMerge3Dlg::OnAccept()
{
    SavePlacement();
    switch (m_Side)
    {
    case kYours:
        Finish(CQxResolveRequest::kYours, IDOK);
        break;
    // The question depends on the counts of yours and conflicts: 0 and 0 accept at once, while 1
    // and 0 ask first. Answering no leaves the dialog open.
    case kTheirs:
        // Theirs drops changes of yours.
        if (m_Chunks[0] + m_Chunks[3] > 0 && !ConfirmYesNo(IDS_MERGE_ACCEPT_THEIRS_ASK)) return;
        Finish(CQxResolveRequest::kTheirs, IDOK);
        break;
    default:
        AcceptMerged();
        break;
    }
}

void CMerge3Dlg::AcceptMerged()
{
    // The digests are hex text, so upper and lower case count as equal.
    auto same = [](const std::wstring& a, const std::wstring& b)
    { return wxString(a).IsSameAs(b, false); };
    std::wstring result, error;
    // Without a digest of the result no outcome can be worked out, so the file is skipped.
    if (!Digest(kResultFile, result, error))
    {
        ReportFileError(IDS_MERGE_SKIP_MERGE_ERROR, error);
        return Finish(CQxResolveRequest::kSkip, IDCANCEL);
    }
    // With markers left the user must agree, and no returns to the dialog. On yes, an untouched
    // result counts as merged and a changed one as an edit; it is not compared with yours or
    // theirs.
    if (!MayAcceptResult())
    {
        if (!ConfirmYesNo(IDS_MERGE_ACCEPT_MARKERS_ASK)) return;
        return Finish(same(result, m_OpeningDigest) ? CQxResolveRequest::kMerged
                                                    : CQxResolveRequest::kEdit,
                      IDOK);
    }
    // The baseline is compared first, so an untouched result is reported as merged even if it
    // equals one of the sides. For a changed result B: yours B gives kYours; otherwise theirs B
    // gives kTheirs; if neither matches, kEdit. Each side's digest is read only when the
    // comparison gets that far.
    if (same(result, m_OpeningDigest)) return Finish(CQxResolveRequest::kMerged, IDOK);
    std::wstring yours;
    if (!Digest(kYoursFile, yours, error))
    {
        ReportFileError(IDS_MERGE_SKIP_YOURS_ERROR, error);
        return Finish(CQxResolveRequest::kSkip, IDCANCEL);
    }
    if (same(result, yours)) return Finish(CQxResolveRequest::kYours, IDOK);
    std::wstring theirs;
    if (!Digest(kTheirsFile, theirs, error))
    {
        ReportFileError(IDS_MERGE_SKIP_THEIRS_ERROR, error);
        return Finish(CQxResolveRequest::kSkip, IDCANCEL);
    }
    Finish(same(result, theirs) ? CQxResolveRequest::kTheirs : CQxResolveRequest::kEdit, IDOK);
}

void CMerge3Dlg::OnDiffButton()
{
    // Kept in named strings because RunDiff gets pointers into them, which must stay valid during
    // the call.
    const std::wstring base = LoadStringResource(IDS_MERGE_LABEL_BASE).ToStdWstring();
    const std::wstring merged = LoadStringResource(IDS_MERGE_LABEL_MERGED).ToStdWstring();
    switch (m_Side)
    {
    case kYours:
        RunDiff(kBaseFile, kYoursFile, base.c_str(), nullptr);
        break;
    case kTheirs:
        RunDiff(kBaseFile, kTheirsFile, base.c_str(), m_TheirsLabel.c_str());
        break;
    default:
        RunDiff(kBaseFile, kResultFile, base.c_str(), merged.c_str());
        break;
    }
}

void CMerge3Dlg::OnMenuItem(wxCommandEvent& event)
{
    const std::wstring merged = LoadStringResource(IDS_MERGE_LABEL_MERGED).ToStdWstring();
    // Undoes the ToWx conversion used when the items were bound, so that the id can be compared
    // with the resource constants.
    const uint32_t id = CommandIds::FromWx(event.GetId());
    if (id == ID_MERGE_DIFF_YOURS_THEIRS)
        RunDiff(kYoursFile, kTheirsFile, m_YoursLabel.c_str(), m_TheirsLabel.c_str());
    else if (id == ID_MERGE_DIFF_THEIRS_YOURS)
        RunDiff(kTheirsFile, kYoursFile, m_TheirsLabel.c_str(), nullptr);
    else if (id == ID_MERGE_DIFF_YOURS_RESULT)
        RunDiff(kYoursFile, kResultFile, m_YoursLabel.c_str(), merged.c_str());
    else if (id == ID_MERGE_DIFF_THEIRS_RESULT)
        RunDiff(kTheirsFile, kResultFile, m_TheirsLabel.c_str(), merged.c_str());
    RestoreDiffFocus();
}

void CMerge3Dlg::OnDiffMenu()
{
    CQxAppState* app = GetAppState();
    const int level = app ? app->m_ServerState.m_ServerLevel.load() : 0;
    const uint32_t menus[] = {IDR_MERGE3_YOURS_MENU, IDR_MERGE3_THEIRS_MENU,
                              IDR_MERGE3_RESULT_MENU};
    // The flag is set only for a text merge on a level below 10: level 9 sets it, level 10 does
    // not. Without application state the level counts as 0.
    PopupDiffMenu(menus[m_Side], m_bTextMerge && level < kHeadDiffLevel);
}

void CMerge3Dlg::OnRunMergeTool()
{
    // The tool works on the merged result, so that side is selected before it runs, and the status
    // is read again afterwards because the result file may have changed.
    SelectSide(kResult);
    RunMergeTool();
    UpdateMergeStatus();
    if (wxWindow* accept = FindWindow(ToWx(IDC_MERGE_ACCEPT))) accept->SetFocus();
}

void CMerge3Dlg::RunMergeTool()
{
    if (!m_pRequest) return;
    std::wstring paths[4];
    int types[3] = {};
    int resultType = 0;
    // The paths are stored as base, theirs, yours, result, the order they are handed to the
    // launcher in. The first file whose facts cannot be had ends the run.
    if (!FileFacts(kBaseFile, paths[0], types[0]) || !FileFacts(kTheirsFile, paths[1], types[1]) ||
        !FileFacts(kYoursFile, paths[2], types[2]) || !FileFacts(kResultFile, paths[3], resultType))
        return;
    int unicode = 0;
    for (int type : types)
    {
        // Only the low four bits are compared, so type flags above them do not matter.
        const int code = type & 0x0F;
        if (code == FST_UNICODE || code == FST_UTF16) ++unicode;
    }
    // One or two Unicode files among the three inputs mean mixed encodings and need a yes; none or
    // all three go ahead without asking. The result's type is not counted.
    if ((unicode == 1 || unicode == 2) && !ConfirmYesNo(IDS_MERGE_MIXED_ENCODINGS, true)) return;
    const int flag = UnicodeFlag({types[0], types[1], types[2]});
    CQxLauncher* launcher = GetLauncher();
    if (!launcher) return;
    std::wstring error;
    // The window is first cast to wxWindow*, so that the opaque owner pointer holds the address of
    // that base. A failure without error text is passed over silently.
    if (!launcher->RunApp(CQxLauncher::kMerge, CQxLauncher::kWaitInPlace,
                          reinterpret_cast<LaunchOwner*>(static_cast<wxWindow*>(this)), flag,
                          nullptr, &error,
                          {paths[0].c_str(), paths[1].c_str(), paths[2].c_str(), paths[3].c_str(),
                           m_TheirsLabel.c_str(), m_pRequest->m_Base.c_str()}) &&
        !error.empty())
        ShowAppMessageBox(this, error, MB_OK | MB_ICONWARNING);
}
