// CDepotTreeCtrl's integrates: by file specs, using a branch, as rename
// or move, and on behalf of the branches and submitted panes. The
// modeless integrate dialog reports its buttons; the tree keeps its
// choices for the run, may sync the affected files first, and applies
// the result to its items and to the pending pane.
#include "CDepotTreeCtrl.h"

#include "CCmd_Delete.h"
#include "CCmd_Get.h"
#include "CCmd_Integrate2.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "QxAppServices.h"
#include "QxFileHelpers.h"
#include "QxLimits.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/utils.h>

#include <algorithm>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::QxMessageEvent;

namespace
{
// The pane whose open edit window keeps Integrate from starting.
constexpr int kPendingPane = 0;

void SetBarText(const wxString& text)
{
    if (IQxPaneHost* host = QxPaneHost()) host->SetStatusBarText(text, true);
}

// Gives 0 for a null window or when there is no message bus. A non-zero result therefore also
// tells callers that MessageBus::Current() can be used for the send.
guiplatform::TargetId TargetOf(wxWindow* window)
{
    return window && guiplatform::MessageBus::Current() ? guiplatform::WindowTarget::Attach(window)
                                                        : 0;
}

// Works on its own copy, so the caller's list keeps its order: {a, b, c} comes back as {c, b, a}.
std::vector<std::wstring> Reversed(std::vector<std::wstring> list)
{
    std::reverse(list.begin(), list.end());
    return list;
}
} // namespace

void CDepotTreeCtrl::BindIntegrate()
{
    // One handler serves the three commands; the id is captured by value because the loop variable
    // is gone when the command fires.
    for (uint32_t id : {ID_DEPOT_INTEGRATE_SPECS, ID_DEPOT_INTEGRATE_BRANCH, ID_DEPOT_RENAME_MOVE})
    {
        Bind(
            wxEVT_MENU,
            [this, id](wxCommandEvent&)
            {
                Integrate(id == ID_DEPOT_INTEGRATE_BRANCH, std::wstring(), false, 0, nullptr,
                          id == ID_DEPOT_RENAME_MOVE, 0);
            },
            guiplatform::CommandIds::ToWx(id));
    }
    if (!guiplatform::MessageBus::Current()) return;
    // Bound for these five message ids, so other messages do not reach OnIntegrateMessage.
    for (uint32_t message : {WM_INTEGRATE_BRANCH, WM_DEPOT_INTEGRATE_CHANGE, WM_BROWSE_RESULT,
                             WM_INTEGRATE_SPECS_CHOSEN, WM_INTEGRATE2_DONE})
        Bind(wxEVT_QX_MESSAGE, &CDepotTreeCtrl::OnIntegrateMessage, this, int(message));
}

void CDepotTreeCtrl::OnIntegrateMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_INTEGRATE_BRANCH:
        // A named branch needs no browsing and covers the whole depot.
        if (auto* name = reinterpret_cast<const wchar_t*>(event.GetWParam()))
            Integrate(true, name, true, 0, nullptr, false, 0);
        break;
    case WM_DEPOT_INTEGRATE_CHANGE:
        if (auto* request = reinterpret_cast<const CQxIntegrateChangeRequest*>(event.GetLParam()))
            Integrate(request->branchMode != 0, std::wstring(), false, request->change,
                      request->specs, false, request->branchMode);
        break;
    case WM_BROWSE_RESULT:
        // Only the answer to this tree's branch request.
        if (m_IntegRequest.kind != 1)
        {
            event.Skip();
            return;
        }
        if (auto* chosen = reinterpret_cast<const wxString*>(event.GetLParam()))
            OnBranchChosen(chosen->ToStdWstring());
        else
            m_IntegRequest.kind = 0;
        // A null answer means no branch was chosen, so the tree stops waiting.
        break;
    case WM_INTEGRATE_SPECS_CHOSEN:
        OnIntegrateSpecsChosen(int(event.GetWParam()));
        break;
    case WM_INTEGRATE2_DONE:
        OnIntegrate2Done(event.TakePayload<CCmd_Integrate2>());
        break;
    }
    event.SetResult(0);
}

// ---------------------------------------------------------------------------
// Opening the dialog

void CDepotTreeCtrl::Integrate(bool branchMode, const std::wstring& branch, bool wholeDepot,
                               int change, const std::vector<std::wstring>* specs, bool preset,
                               int value)
{
    IQxPaneHost* host = QxPaneHost();
    if (!host || host->IsModelessOpDialog() ||
        host->GetPaneOperations().IsEditWindowOpen(kPendingPane))
        return;
    // 0 integrates by file specs, 1 uses a branch still to be chosen, 2 a branch already named.
    const int kind = !branchMode ? 0 : branch.empty() ? 1 : 2;
    // Stored before anything is sent, since the answer is accepted only while kind is 1. The
    // dialog's other-branch button reads the request again later.
    m_IntegRequest.kind = kind;
    m_IntegRequest.branchMode = branchMode;
    m_IntegRequest.wholeDepot = wholeDepot;
    m_IntegRequest.change = change;
    m_IntegRequest.preset = preset;
    m_IntegRequest.value = value;
    if (kind != 1)
    {
        OpenIntegrateDialog(branchMode, branch, wholeDepot, change, specs, preset, value, kind);
        return;
    }
    // The branch comes first: the branches pane lets the user choose it.
    m_IntegSources = specs ? *specs : std::vector<std::wstring>();
    const guiplatform::TargetId branches = TargetOf(m_hBranchWnd);
    if (!branches)
    {
        // Without a branches pane no answer can come, and a kind left at 1 would claim someone
        // else's browse result.
        m_IntegRequest.kind = 0;
        return;
    }
    // Hands over this tree's target and the message to answer with, which leads back to
    // OnIntegrateMessage.
    guiplatform::MessageBus::Current()->Send(branches, WM_BROWSE_OBJECTS_ALT, m_BusTarget,
                                             intptr_t(WM_BROWSE_RESULT));
}

void CDepotTreeCtrl::OnBranchChosen(const std::wstring& branch)
{
    const IntegRequest request = m_IntegRequest;
    if (const guiplatform::TargetId branches = TargetOf(m_hBranchWnd))
        guiplatform::MessageBus::Current()->Send(branches, WM_SELECT_ROW, 0,
                                                 reinterpret_cast<intptr_t>(branch.c_str()));
    const std::vector<std::wstring> sources = m_IntegSources;
    // The wait is over; a further browse result is no longer taken as an answer to this request.
    m_IntegRequest.kind = 2;
    // With no stored specs and no changelist null is passed, and the dialog is filled from the
    // whole depot or the selection. The final 1 tells the dialog that its branch was picked by
    // browsing.
    OpenIntegrateDialog(request.branchMode, branch, request.wholeDepot, request.change,
                        sources.empty() && request.change == 0 ? nullptr : &sources, request.preset,
                        request.value, 1);
}

// Creates the dialog and fills it before showing it. It returns true once m_pIntegDlg owns the
// dialog; every failure leaves the host without a modeless operation dialog.
bool CDepotTreeCtrl::OpenIntegrateDialog(bool branchMode, const std::wstring& branch,
                                         bool wholeDepot, int change,
                                         const std::vector<std::wstring>* specs, bool preset,
                                         int value, int kind)
{
    IQxPaneHost* host = QxPaneHost();
    if (!host) return false;
    std::unique_ptr<IQxIntegrateDialog> dialog = host->GetFrameDialogs().MakeIntegrateDialog(this);
    if (!dialog)
    {
        // Raised and lowered around the message box; the two calls must stay paired.
        host->AddAppModalCount(1);
        guiplatform::ShowAppMessageBox(this, LoadStringResource(IDS_DEPOT_INTEG_NO_DIALOG),
                                       guiplatform::MB_ICONERROR);
        host->AddAppModalCount(-1);
        return false;
    }
    // Integrate tests this mark to refuse a second dialog, so each path that gives up or closes
    // the dialog has to clear it again.
    host->SetModelessOpDialog(true);
    dialog->SetCallerValue(value);
    dialog->SetPresetOptions(preset);
    dialog->SetOpenedByDepotPane(true);
    dialog->SetBranchMode(branchMode, branchMode ? branch : std::wstring());
    dialog->SetRequestKind(kind);
    dialog->SetReportTo(m_BusTarget);
    m_IntegChangeChoices.clear();
    // The pending pane fills the list through the pointer during the send, so the choices are
    // there for SetChangelistList just below.
    if (const guiplatform::TargetId pending = TargetOf(m_hDeltaWnd))
        guiplatform::MessageBus::Current()->Send(
            pending, WM_GET_CHANGE_CHOICES, reinterpret_cast<uintptr_t>(&m_IntegChangeChoices));
    dialog->SetChangelistList(m_IntegChangeChoices);

    std::vector<std::wstring> work;
    // Any non-zero change means that the caller supplies the specs. A positive one is also set in
    // the dialog; -1 just says "use these specs, no changelist", as the other-branch button does.
    if (change != 0)
    {
        if (specs) work = *specs;
        if (change > 0) dialog->SetChange(change);
    }
    else if (wholeDepot)
        work.assign(1, L"//...");
    else
        GetSelectedSpecs(work, true, false, false);
    // Kept for the other-branch button, which opens a new dialog on the same files.
    if (!work.empty()) m_IntegKept = work;

    if (!dialog->SetSpecsFromSelection(work) || !dialog->Create())
    {
        dialog->DestroyDialog();
        host->SetModelessOpDialog(false);
        m_IntegKept.clear();
        return false;
    }
    m_pIntegDlg = std::move(dialog);
    return true;
}

// ---------------------------------------------------------------------------
// The dialog's buttons

void CDepotTreeCtrl::OnIntegrateSpecsChosen(int button)
{
    IQxPaneHost* host = QxPaneHost();
    if (!m_pIntegDlg || !host)
    {
        m_IntegChangeChoices.clear();
        return;
    }
    if (button == int(IDC_INTEG_RUN))
    {
        // The lists are stored reversed, which makes the dialog's first spec the last element.
        // RunIntegrate relies on this when it takes back() as the target.
        m_IntegSources = Reversed(m_pIntegDlg->GetSourceSpecs());
        m_IntegTargets = Reversed(m_pIntegDlg->GetTargetSpecs());
        m_IntegSavedSources.clear();
        m_IntegSavedTargets.clear();
        // The run works from this copy of the choices, which the reply still reads after the
        // dialog may have closed. It is taken before the dialog forgets the changelist it created.
        m_IntegContinue.TakeFrom(*m_pIntegDlg);
        m_pIntegDlg->ClearCreatedChange();
        const bool preview = m_IntegContinue.m_bPreview;
        bool started = false;
        // A preview changes no files, so it runs directly even when sync first is ticked.
        if (!m_IntegContinue.m_bSyncFirst || preview)
            started = RunIntegrate(false);
        else
        {
            // The sync-first pass: a preview names the files, they are
            // synced, then the integrate runs on the saved specs.
            m_IntegSavedSources = m_IntegSources;
            m_IntegSavedTargets = m_IntegTargets;
            started = RunIntegrate(true);
        }
        // If nothing started no reply will come to enable the buttons again, so they are left
        // alone.
        if (started)
        {
            m_pIntegDlg->EnableButtons(false);
            // The flag pairs one wxEndBusyCursor in OnIntegrate2Done with this call; wxWidgets
            // counts nested busy cursors, so an extra one would stay.
            if (!preview && !m_bIntegWaitCursor)
            {
                wxBeginBusyCursor();
                m_bIntegWaitCursor = true;
            }
        }
    }
    else
    {
        // The dialog and the host's mark must go before Integrate is called below, as it refuses
        // to open while the mark is set.
        m_pIntegDlg->DestroyDialog();
        m_pIntegDlg.reset();
        host->SetModelessOpDialog(false);
        if (button == int(IDC_INTEG_OTHER_BRANCH))
        {
            // Copies are needed because Integrate overwrites m_IntegRequest and reopening the
            // dialog changes m_IntegKept.
            const IntegRequest request = m_IntegRequest;
            const std::vector<std::wstring> kept = m_IntegKept;
            // The empty name makes Integrate ask for a branch again. A change of 0 becomes -1,
            // because OpenIntegrateDialog ignores the given specs when the change is 0.
            Integrate(request.branchMode, std::wstring(), request.wholeDepot,
                      request.change ? request.change : -1, &kept, request.preset, request.value);
        }
        else
            m_IntegKept.clear();
    }
    m_IntegChangeChoices.clear();
}

bool CDepotTreeCtrl::RunIntegrate(bool syncFirstPass)
{
    // The integrate command has no sync of its own: a sync-first choice
    // always goes through the tree's sync-first pass.
    auto command = std::make_unique<CCmd_Integrate2>();
    command->Init(m_BusTarget, true, true, 0);
    // Travels with the command, so the reply can tell the preview that comes before a sync from
    // one the user asked for.
    command->m_SyncFirstPass = syncFirstPass;
    SetBarText(LoadStringResource(m_IntegContinue.m_bDeleteSource ? IDS_DEPOT_RENAMING
                                                                  : IDS_DEPOT_INTEGRATING));
    // With no branch or target given, the dialog's first target is used: {t1, t2} was stored as
    // {t2, t1}, so back() is t1.
    const wxString target = m_IntegContinue.m_BranchOrTarget.empty() && !m_IntegTargets.empty()
                                ? wxString(m_IntegTargets.back())
                                : wxString(m_IntegContinue.m_BranchOrTarget);
    if (command->Run(m_IntegSources, m_IntegTargets, target.ToStdWstring(),
                     m_IntegContinue.m_RevRange, m_IntegContinue.m_SourceRoot,
                     m_IntegContinue.RunOptions(syncFirstPass)))
    {
        command.release();
        return true;
    }
    SetBarText(wxString());
    return false;
}

// ---------------------------------------------------------------------------
// The reply

void CDepotTreeCtrl::OnIntegrate2Done(std::unique_ptr<CCmd_Integrate2> command)
{
    IQxPaneHost* host = QxPaneHost();
    CQxAppState* app = GetAppState();
    if (!command || !host || !app) return;
    if (m_bIntegWaitCursor)
    {
        wxEndBusyCursor();
        m_bIntegWaitCursor = false;
    }
    const bool syncFirstPass = command->m_SyncFirstPass;
    // The sync-first pass is a preview too: it integrates nothing, so it must neither close the
    // dialog nor report files as done.
    const bool preview = m_IntegContinue.m_bPreview || syncFirstPass;
    const bool rename = m_IntegContinue.m_bDeleteSource;
    const bool failed = command->GetError();
    const size_t integrated = command->GetAffectedCount();
    // Whoever takes the key over sets this to 0. What is still non-zero at the end is released
    // there, so the key is given up exactly once.
    int key = command->GetServerKey();

    // 1. The dialog stays for another try after a preview, an error or
    // nothing done; it goes once files were integrated.
    if (m_pIntegDlg)
    {
        if (integrated == 0 || preview || failed)
            m_pIntegDlg->EnableButtons(true);
        else
        {
            m_pIntegDlg->DestroyDialog();
            m_pIntegDlg.reset();
            host->SetModelessOpDialog(false);
            m_IntegKept.clear();
        }
    }

    // A rename that ends without an error but opened no file is handled as a failure, so its new
    // changelist does not stay behind empty.
    const bool openedNothing = rename && !preview && integrated == 0;
    if (failed || openedNothing)
    {
        if (rename)
        {
            AddToStatus(FormatStringResource(IDS_DEPOT_RENAME_NOTHING, {command->GetErrorText()})
                            .ToStdWstring(),
                        kStatusError);
            // The changelist this run's dialog made goes with it, unless
            // the integrate removed it already.
            const int made = m_IntegContinue.m_CreatedChange;
            // The changelist is deleted only if the dialog made it and the run used it. If the
            // dialog made 57 but the user then chose 60, made differs from m_Change and 57 stays.
            if (made > 0 && made == m_IntegContinue.m_Change && !command->GetChangeDeleted())
            {
                auto del = std::make_unique<CCmd_Delete>();
                // The delete takes the key over and gives it back.
                del->Init(TargetOf(m_hDeltaWnd), true, false, key);
                const wxString number = wxString::Format("%d", made);
                SetBarText(FormatStringResource(IDS_DEPOT_DELETING_CHANGE, {number}));
                if (del->Run(CCmd_Delete::kChange, number.ToStdWstring()))
                {
                    del.release();
                    // The delete holds the key now. Had Run failed, the key would still be here
                    // and be released below.
                    key = 0;
                }
            }
        }
    }
    else
    {
        CQxFileStatsList& results = command->GetFileStatsList();
        // Past this limit items are not updated one by one; marking the command as over the limit
        // sends it through the full refresh below.
        if (results.size() > kMaxInPlaceFiles && !command->HitMaxFileSeeks())
        {
            results.clear();
            command->SetHitMaxFileSeeks(true);
        }
        if (!preview)
            AddToStatus(FormatStringResource(IDS_DEPOT_INTEG_DONE,
                                             {wxString::Format("%d", int(integrated))})
                            .ToStdWstring(),
                        kStatusCompleted);
        else
            AddToStatus(LoadStringResource(IDS_DEPOT_INTEG_PREVIEW_DONE).ToStdWstring(),
                        kStatusCompleted);
        if (command->HitMaxFileSeeks())
        {
            // The refresh takes the key on.
            host->UpdateDepotView(true, key);
            if (!host->IsClosing())
            {
                SetBarText(wxString());
                // Returns past the release at the end, since the refresh has the key. When the
                // host is closing the key is zeroed instead and the common ending runs.
                return;
            }
            key = 0;
        }
        else if (!results.empty())
        {
            wxWindow* pending = m_hDeltaWnd;
            const guiplatform::TargetId pendingTarget = TargetOf(pending);
            // Both panes are frozen so that a long list is painted once; each Freeze has its Thaw
            // after the loop.
            Freeze();
            if (pending) pending->Freeze();
            m_NotFoundPrefix = "////";
            for (const auto& result : results)
            {
                const wxTreeItemId item =
                    FindFileItem(result->GetDepotDir(), result->GetDepotFilename());
                // A file without an item or record in the tree is passed over here but still
                // reported to the pending pane.
                if (CQxFileStats* file = item.IsOk() ? GetFileRecord(item) : nullptr)
                {
                    // Just the open action, types and changelist are copied; the record's other
                    // fields stay, and the image is then worked out from the updated record.
                    file->m_MyOpenAction = result->m_MyOpenAction;
                    file->m_HeadType = result->m_HeadType;
                    file->m_Type = result->m_Type;
                    file->m_OpenChangeNum = result->m_OpenChangeNum;
                    SetImage(item, GetFileStateImage(file->GetFileFacts(), kFileFormDepot));
                }
                if (pendingTarget)
                    guiplatform::MessageBus::Current()->Send(
                        pendingTarget, WM_PANE_FILE_UPDATE,
                        reinterpret_cast<uintptr_t>(result.get()), 7);
            }
            // The pending pane was sent raw pointers to these records, so they are freed only
            // after the loop.
            results.clear();
            m_NotFoundPrefix.clear();
            Thaw();
            if (pending)
            {
                pending->Thaw();
                pending->Refresh();
            }
            Update();
        }
    }
    if (key) app->ReleaseServerLock(key);
    SetBarText(wxString());
    // Comes after the release, because the sync is started without a key.
    if (syncFirstPass && !host->IsClosing() && !failed)
    {
        // Step 1 enabled the buttons, as this pass counts as a preview. They go off again while
        // the sync runs.
        if (m_pIntegDlg) m_pIntegDlg->EnableButtons(false);
        SyncBeforeIntegrate(command->GetPreviewTargets());
    }
}

// ---------------------------------------------------------------------------
// The sync-first pass

void CDepotTreeCtrl::SyncBeforeIntegrate(const std::vector<std::wstring>& affected)
{
    m_IntegSources.clear();
    m_IntegTargets.clear();
    // The preview named no files, so there is nothing to sync or integrate; the saved specs are
    // dropped and the dialog is ready for another try.
    if (affected.empty())
    {
        if (m_pIntegDlg) m_pIntegDlg->EnableButtons(true);
        m_IntegSavedSources.clear();
        m_IntegSavedTargets.clear();
        return;
    }
    auto sync = std::make_unique<CCmd_Get>();
    sync->Init(m_BusTarget, true, false, 0);
    sync->m_IntegrateFollowUp = true;
    SetBarText(LoadStringResource(IDS_STATUS_SYNCING_FILES));
    // RunIntegrate reads its specs from these two lists, so they are restored before the sync
    // starts, and the saved copies are emptied so that they serve one run.
    m_IntegSources = m_IntegSavedSources;
    m_IntegTargets = m_IntegSavedTargets;
    m_IntegSavedSources.clear();
    m_IntegSavedTargets.clear();
    if (sync->Run(Reversed(affected), nullptr, false))
        sync.release();
    else
    {
        // No reply will come after a failed start, so the status text and the buttons are reset
        // here.
        SetBarText(wxString());
        if (m_pIntegDlg) m_pIntegDlg->EnableButtons(true);
    }
}
