// CDepotTreeCtrl's read-only inquiries: diff of a file against its have
// revision, diff of two files or folders, the revision history and the
// file information, with the replies and the messages of the windows
// they open. The windows themselves come from the frame's dialogs.
#include "CDepotTreeCtrl.h"

#include "CCmd_Diff.h"
#include "CCmd_Diff2.h"
#include "CCmd_History.h"
#include "CCmd_Opened.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxPaneView.h"
#include "CommandIds.h"
#include "DepotOperationSupport.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::QxMessageEvent;

namespace
{
// The reconcile's diffs (modes 'd' and 'e') belong to the file
// operations' reply.
bool IsReconcileDiff(wchar_t letter)
{
    return letter == L'd' || letter == L'e';
}

// OnHistoryDone looks for this as a part of the error text, so the retry with reduced options
// depends on the exact wording.
const wchar_t kRemoteHistoryError[] = L"Remote depot 'db.rev' database access failed";

int MessageBox(wxWindow* parent, const wxString& text, unsigned type)
{
    // The host's modal count is raised while the box is up and lowered afterwards. The two calls
    // must stay paired, so nothing may return between them. Without a host the box is still shown.
    IQxPaneHost* host = QxPaneHost();
    if (host) host->AddAppModalCount(1);
    const int answer = guiplatform::ShowAppMessageBox(parent, text, type);
    if (host) host->AddAppModalCount(-1);
    return answer;
}

// Queues a menu command instead of running it: the handler runs from the event loop after the
// current one has returned. The history replies rely on this to finish their own work before the
// next command starts. A null window is ignored.
void PostCommand(wxWindow* window, uint32_t id)
{
    if (!window) return;
    wxCommandEvent event(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
    window->GetEventHandler()->AddPendingEvent(event);
}

// The number in a revision text ("#3", "3", "none" gives 0).
int RevisionNumber(const wxString& text)
{
    wxString digits = text;
    digits.Replace("#", "");
    long n = 0;
    return digits.Trim().Trim(false).ToLong(&n) ? int(n) : 0;
}

// Runs a command under its running text; a refused one is deleted and
// the text cleared.
template <class Command, class Run>
void StartCommand(std::unique_ptr<Command> command, uint32_t runningText, Run run)
{
    // The running text is set before the command starts, so a refused start can clear it again.
    // Once run returns true the pointer is released, and the command comes back as the payload of
    // its reply message. The callback is called here, once and before returning, which is why the
    // callers may capture locals by reference and move from them.
    depotops::StatusBar(runningText);
    if (run(*command))
        command.release();
    else
        depotops::StatusBar(0);
}

wxString CutRevision(const wxString& path)
{
    // "//depot/a.c#3" becomes "//depot/a.c". A path without '#' (Find gives -1) or with it in the
    // first place is returned unchanged.
    const int hash = path.Find('#');
    return hash > 0 ? path.Left(size_t(hash)) : path;
}
} // namespace

// Connects the four menu commands and then the reply and window messages. In the switch, file
// information is the default case, so an id added to the list needs its own case or it would open
// the file information.
void CDepotTreeCtrl::BindInquiries()
{
    for (uint32_t id : {ID_FILE_DIFF_HAVE, ID_DEPOT_DIFF_TWO, ID_FILE_HISTORY, ID_DEPOT_FILE_INFO})
    {
        Bind(
            wxEVT_MENU,
            [this, id](wxCommandEvent&)
            {
                switch (id)
                {
                case ID_FILE_DIFF_HAVE:
                    OnDiffHave();
                    break;
                case ID_DEPOT_DIFF_TWO:
                    OnDiffTwo();
                    break;
                case ID_FILE_HISTORY:
                    OnHistory();
                    break;
                default:
                    OnFileInfo();
                    break;
                }
            },
            guiplatform::CommandIds::ToWx(id));
    }
    // Without a message bus the menu commands stay bound, but no reply or window message is
    // listened for.
    if (!guiplatform::MessageBus::Current()) return;
    for (uint32_t message :
         {WM_DIFF_DONE, WM_DIFF2_DONE, WM_HISTORY_DONE, WM_HISTORY_CLOSED, WM_FILE_INFO_DONE,
          WM_FILE_INFO_CLOSED, WM_DIFF2_OUTPUT_CLOSED, WM_BROWSE_DIALOG_DONE})
        Bind(wxEVT_QX_MESSAGE, &CDepotTreeCtrl::OnInquiryMessage, this, int(message));
}

void CDepotTreeCtrl::RouteFromFrame(std::initializer_list<uint32_t> commands)
{
    // The frame is found through the tree's top-level window, so the tree must already sit inside
    // it. If that window is no pane host, nothing is bound.
    IQxPaneHost* host = dynamic_cast<IQxPaneHost*>(wxGetTopLevelParent(this));
    if (!host) return;
    // Bound with the tree as the handler: the binding goes with the tree.
    for (uint32_t id : commands)
    {
        const int wxId = guiplatform::CommandIds::ToWx(id);
        host->HostWindow().Bind(wxEVT_MENU, &CDepotTreeCtrl::OnFrameCommand, this, wxId);
        host->HostWindow().Bind(wxEVT_UPDATE_UI, &CDepotTreeCtrl::OnFrameCommandUpdate, this, wxId);
    }
}

void CDepotTreeCtrl::OnFrameCommand(wxCommandEvent& event)
{
    // A tree answers a frame command only while its own pane is active; otherwise Skip passes the
    // event on to the other handlers bound for the same id. The local form of processing matters:
    // a command event that travelled up the parents would reach the frame again and come back into
    // this handler.
    if (CQxPaneView::GetActiveView() != wxWindow::GetParent() || !ProcessWindowEventLocally(event))
        event.Skip();
}

void CDepotTreeCtrl::OnFrameCommandUpdate(wxUpdateUIEvent& event)
{
    // The tree's own rule answers while its pane is the active one.
    if (CQxPaneView::GetActiveView() != wxWindow::GetParent() || !ProcessWindowEventLocally(event))
        event.Skip();
}

void CDepotTreeCtrl::OnInquiryMessage(QxMessageEvent& event)
{
    // Only the messages about closed windows carry a window here; the replies bring their command
    // as payload. Replies handled here return with result 0, the window messages leave the switch
    // and end with result 1.
    auto* window = reinterpret_cast<wxWindow*>(event.GetLParam());
    switch (event.GetMessage())
    {
    case WM_DIFF_DONE:
    {
        // The payload is only peeked at first. A reconcile diff is skipped with its payload still
        // in the event, so the handler it belongs to can take it.
        CCmd_Diff* diff = event.PeekPayload<CCmd_Diff>();
        if (!diff || IsReconcileDiff(diff->GetStatusLetter()))
        {
            event.Skip();
            return;
        }
        OnDiffDone(event.TakePayload<CCmd_Diff>());
        event.SetResult(0);
        return;
    }
    case WM_DIFF2_DONE:
        OnDiff2Done(event.TakePayload<CCmd_Diff2>());
        event.SetResult(0);
        return;
    case WM_HISTORY_DONE:
        OnHistoryDone(event.TakePayload<CCmd_History>());
        event.SetResult(0);
        return;
    case WM_HISTORY_CLOSED:
        OnHistoryClosed(window, event.TakePayload<CQxHistoryClosing>());
        event.SetResult(0);
        return;
    case WM_FILE_INFO_DONE:
        OnFileInfoDone(event.TakePayload<CCmd_Opened>());
        event.SetResult(0);
        return;
    case WM_DIFF2_OUTPUT_CLOSED:
        // Forgotten before it is destroyed, because WM_BROWSE_DIALOG_DONE later sets the focus to
        // this pointer. The comparison matters when several output windows are open: closing an
        // older one leaves the newest remembered.
        if (window == m_pDiff2Output) m_pDiff2Output = nullptr;
        if (window) window->Destroy();
        break;
    case WM_FILE_INFO_CLOSED:
        if (window) window->Destroy();
        break;
    case WM_BROWSE_DIALOG_DONE:
        if (window) window->Destroy();
        if (m_pDiff2Output) m_pDiff2Output->SetFocus();
        break;
    }
    event.SetResult(1);
}

// The item an inquiry works on when several are selected: the anchor if it is still selected, else
// the first selected item. With no selection the returned id is invalid, and the callers stop when
// it yields no file record.
wxTreeItemId CDepotTreeCtrl::GetAnchorItem() const
{
    CMultiSelTreeCtrl& self = const_cast<CDepotTreeCtrl&>(*this);
    const wxTreeItemId anchor = FromItem(self.Logic().m_hAnchor);
    if (anchor.IsOk() && IsSelected(anchor)) return anchor;
    return self.GetSelectedCount() > 0 ? GetSelectedItem(0) : wxTreeItemId();
}

wxString CDepotTreeCtrl::InquirySpec(const wxTreeItemId& item) const
{
    // In the local view a file goes to the server by its depot path when its record has one.
    // Everything else, folders without a record included, uses the item's own path.
    const CQxFileStats* file = GetFileRecord(item);
    if (file && IsLocalView() && !file->m_DepotPath.empty()) return wxString(file->m_DepotPath);
    return GetItemPath(item);
}

// ---------------------------------------------------------------------------
// Diff against the have revision

void CDepotTreeCtrl::OnDiffHave()
{
    const wxTreeItemId item = GetAnchorItem();
    const CQxFileStats* file = GetFileRecord(item);
    if (!file) return;
    // A file that is not opened here is compared with its have revision
    // as the server keeps it.
    const std::wstring flags = file->m_MyOpenAction ? std::wstring() : std::wstring(L"-f");
    auto command = std::make_unique<CCmd_Diff>();
    command->Init(m_BusTarget, true);
    StartCommand(std::move(command), IDS_STARTUP_DIFFING,
                 [&](auto& c)
                 { return c.Run({InquirySpec(item).ToStdWstring()}, flags, 0, false); });
}

void CDepotTreeCtrl::OnDiffDone(std::unique_ptr<CCmd_Diff> command)
{
    // A status line is added only when the command succeeded without counting a diff. Exactly one
    // info message means the file is identical; otherwise, with no errors counted, the line says
    // that nothing was shown. The running text is cleared in each case, even when the reply
    // carries no command.
    if (command && !command->GetError() && command->GetDiffCount() == 0)
    {
        if (command->GetInfoCount() == 1)
            AddToStatus(FormatStringResource(IDS_DIFF_IDENTICAL, {command->GetFirstFileArg()})
                            .ToStdWstring(),
                        kStatusCompleted);
        else if (command->GetErrorCount() == 0)
            AddToStatus(LoadStringResource(IDS_DIFF_NOTHING_SHOWN).ToStdWstring(),
                        kStatusCompleted);
    }
    depotops::StatusBar(0);
}

// ---------------------------------------------------------------------------
// Diff of two files or folders

void CDepotTreeCtrl::OnDiffTwo()
{
    const int count = GetSelectedCount();
    if (count < 1) return;
    const wxTreeItemId left = GetSelectedItem(0);
    // One selected item stands for both sides, which allows two revisions of the same file to be
    // compared. Of three or more, the first two are taken.
    const wxTreeItemId right = count > 1 ? GetSelectedItem(1) : left;
    CQxFileStats* leftFile = GetFileRecord(left);
    CQxFileStats* rightFile = GetFileRecord(right);
    // The file form needs a record on both sides. If either lacks one, both sides take the folder
    // form, with "..." appended and no types or revisions.
    const bool files = leftFile && rightFile;
    CQxAppState* app = GetAppState();
    IQxPaneHost* host = QxPaneHost();
    if (!app || !host) return;
    CQxSettings& settings = app->m_Settings;

    CQxFrameDialogs::Diff2Choice choice;
    wxString leftType, rightType;
    int leftHead = 0, rightHead = 0;
    if (files)
    {
        choice.leftPath = InquirySpec(left).ToStdWstring();
        choice.rightPath = InquirySpec(right).ToStdWstring();
        // The have revision also fills the second field as its starting value. The dialog changes
        // choice in place, so the fields are read again after it returns.
        choice.leftHave = choice.leftSecond = GetItemHaveRev(left).ToStdWstring();
        choice.rightHave = choice.rightSecond = GetItemHaveRev(right).ToStdWstring();
        // A head revision that is a delete counts as 0. Choosing head for that side then passes 0
        // instead of a negative number; a live head "#7" gives 7 and is passed as -7.
        leftHead = leftFile->m_HeadAction == CQxFileStats::kActionDelete
                       ? 0
                       : RevisionNumber(GetItemHeadRev(left));
        rightHead = rightFile->m_HeadAction == CQxFileStats::kActionDelete
                        ? 0
                        : RevisionNumber(GetItemHeadRev(right));
        choice.leftHead = leftHead;
        choice.rightHead = rightHead;
        leftType = GetItemFileType(left);
        rightType = GetItemFileType(right);
        if (leftType.empty()) leftType = wxString(leftFile->m_HeadType);
        if (rightType.empty()) rightType = wxString(rightFile->m_HeadType);
        // An unknown type is taken as the other side's, or text.
        const bool leftUnknown = leftType == "unknown", rightUnknown = rightType == "unknown";
        // Both flags were taken before either type changes, so the order of these two lines does
        // no harm. Unknown against binary gives binary on both sides; unknown against unknown
        // gives text on both.
        if (leftUnknown) leftType = rightUnknown ? wxString("text") : rightType;
        if (rightUnknown) rightType = leftUnknown ? wxString("text") : leftType;
        // With this setting at 0, a text file against a binary one is refused before the dialog
        // opens. The test has to follow the replacement of unknown types, or an unknown side would
        // be compared by the wrong word.
        if (settings.m_DiffAppIsBinary.load() == 0 &&
            ((leftType.Contains("text") && rightType.Contains("binary")) ||
             (leftType.Contains("binary") && rightType.Contains("text"))))
        {
            MessageBox(this,
                       FormatStringResource(IDS_DEPOT_DIFF_TYPES_DIFFER,
                                            {choice.leftPath, wxString::Format("%d", leftHead),
                                             leftType, choice.rightPath,
                                             wxString::Format("%d", rightHead), rightType}),
                       guiplatform::MB_OK);
            return;
        }
    }
    else
    {
        choice.leftPath = (GetItemPath(left) + "...").ToStdWstring();
        choice.rightPath = (GetItemPath(right) + "...").ToStdWstring();
        choice.folders = true;
    }

    // The dialog counts as modal for the host while it runs; the count is lowered before the
    // result is tested, so a cancelled dialog leaves it balanced.
    host->AddAppModalCount(1);
    const bool ok = host->GetFrameDialogs().RunDiff2Choice(this, choice);
    host->AddAppModalCount(-1);
    if (!ok) return;

    // Each side by its choice: 1 the have field, 2 the second field,
    // else head (negated: no explicit revision, the file as named, with
    // the specifier the dialog appended for choice 3).
    auto side = [&](wxString& path, int which, const std::wstring& have, const std::wstring& second,
                    int head, int& rev)
    {
        if (which == 1)
        {
            if (files)
            {
                // For a file the revision travels as a number, so one written in the path is cut
                // off to avoid giving it twice. A folder has no single have revision: its path
                // becomes "//depot/dir/...#have" and the number stays 0.
                rev = RevisionNumber(have);
                path = CutRevision(path);
            }
            else
            {
                path += "#have";
                rev = 0;
            }
        }
        else if (which == 2)
        {
            // A second field of "#5" gives 5. Text that is no number gives 0, which means no
            // explicit revision.
            rev = RevisionNumber(second);
            path = CutRevision(path);
        }
        else
            rev = -head;
    };
    wxString leftPath = choice.leftPath, rightPath = choice.rightPath;
    int leftRev = 0, rightRev = 0;
    side(leftPath, choice.leftChoice, choice.leftHave, choice.leftSecond, leftHead, leftRev);
    side(rightPath, choice.rightChoice, choice.rightHave, choice.rightSecond, rightHead, rightRev);

    bool folderPair = false;
    // When both sides are only a specifier, they are applied to the whole depot: "@rel1" becomes
    // "//...@rel1". One such side alone does not make a folder pair.
    if (leftPath.StartsWith("@") && rightPath.StartsWith("@"))
    {
        leftPath = "//..." + leftPath;
        rightPath = "//..." + rightPath;
        folderPair = true;
    }
    else if ((leftPath.Contains("/...") && rightPath.Contains("/...")) ||
             (leftPath.Contains("\\...") && rightPath.Contains("\\...")))
        folderPair = true;
    if (folderPair)
    {
        // In a folder pair a positive revision is written into the path: "//depot/a/..." with 5
        // becomes "//depot/a/...#5". Zero and the negated head numbers leave the path as it is.
        if (leftRev > 0) leftPath = wxString::Format("%s#%d", leftPath, leftRev);
        if (rightRev > 0) rightPath = wxString::Format("%s#%d", rightPath, rightRev);
    }

    auto command = std::make_unique<CCmd_Diff2>();
    command->Init(m_BusTarget, true);
    // The reply opens the output window when the setting said so now.
    command->m_CallerValue = settings.m_Diff2InDialog.load();
    // Collecting follows the value stored in the command, not the setting at reply time.
    // OnDiff2Done reads the same value to decide which text to look at, so the two agree even if
    // the setting changes meanwhile.
    command->m_Collect = command->m_CallerValue != 0;
    // Both final paths travel in one string, parted by a line break, and OnDiff2Done splits them
    // at the first one. They are joined after the rewriting above, so the window's title shows the
    // specifiers that were really compared.
    command->m_CallerText = (leftPath + "\n" + rightPath).ToStdWstring();
    StartCommand(std::move(command), IDS_DEPOT_DIFF2_RUNNING,
                 [&](auto& c)
                 {
                     return c.Run(leftPath.ToStdWstring(), rightPath.ToStdWstring(), leftRev,
                                  rightRev, leftType.ToStdWstring(), rightType.ToStdWstring(),
                                  choice.leftChoice == 1, choice.rightChoice == 1, folderPair);
                 });
}

void CDepotTreeCtrl::OnDiff2Done(std::unique_ptr<CCmd_Diff2> command)
{
    IQxPaneHost* host = QxPaneHost();
    // The list's lines were collected apart from the message text.
    if (command && host &&
        !(command->m_CallerValue ? command->GetCollected().empty() : command->GetOutput().empty()))
    {
        // Collected lines go to an output window, plain output to a message box. If the text
        // belonging to the chosen form is empty, neither is shown and only the status text is
        // cleared.
        if (command->m_CallerValue)
        {
            CQxFrameDialogs::Diff2Output output;
            output.serverKey = command->GetServerKey();
            output.text = command->TakeCollected();
            const wxString paths = command->m_CallerText;
            output.leftPath = paths.BeforeFirst('\n').ToStdWstring();
            output.rightPath = paths.AfterFirst('\n').ToStdWstring();
            output.title = LoadStringResource(IDS_DEPOT_DIFF2_TITLE).ToStdWstring() + L" " +
                           output.leftPath + L" <> " + output.rightPath;
            // No window may come back, and then the one remembered before is kept. Otherwise the
            // new window replaces it as the target of the focus after a browse dialog.
            if (wxWindow* window = host->GetFrameDialogs().OpenDiff2Output(this, std::move(output)))
            {
                window->SetFont(GetFont());
                m_pDiff2Output = window;
            }
        }
        else
            MessageBox(this, wxString(command->GetOutput()), guiplatform::MB_ICONINFORMATION);
    }
    depotops::StatusBar(0);
}

// ---------------------------------------------------------------------------
// History

void CDepotTreeCtrl::OnHistory()
{
    const wxTreeItemId item = GetAnchorItem();
    if (!GetFileRecord(item)) return;
    auto command = std::make_unique<CCmd_History>();
    command->Init(m_BusTarget, true);
    const wxString spec = InquirySpec(item);
    // The value returns in the reply as the start revision of the history window. A plain request
    // passes -1, while a reload by spec in OnHistoryClosed passes the revision the closed window
    // reported.
    command->m_CallerValue = -1;
    command->m_CallerText = spec.ToStdWstring();
    StartCommand(std::move(command), IDS_HISTORY_STARTING,
                 [&](auto& c) { return c.Run(spec.ToStdWstring()); });
}

void CDepotTreeCtrl::OnHistoryDone(std::unique_ptr<CCmd_History> command)
{
    IQxPaneHost* host = QxPaneHost();
    CQxAppState* app = GetAppState();
    // The reply needs its command, the host and the application state; if one is missing, only the
    // running text is cleared.
    if (!command || !host || !app)
    {
        depotops::StatusBar(0);
        return;
    }
    CQxSettings& settings = app->m_Settings;
    const bool historyMode = host->IsInHistoryMode();
    // In history mode the main window is minimized before the outcome is examined, so this applies
    // to a failed request too.
    if (historyMode) host->HostWindow().Iconize(true);
    if (!command->GetError())
    {
        if (command->GetHistory().GetRevisionCount() > 0)
        {
            CQxFrameDialogs::DepotHistory setup;
            // A reference to the command's own pointer: the reset below frees the record inside
            // the command, so whatever the window needs from it is read into setup first. Without
            // a record these fields keep their defaults.
            std::unique_ptr<CQxFileStats>& file = command->GetFileStats();
            if (file)
            {
                setup.headType = file->m_HeadType;
                setup.isText = file->IsTextFile();
                setup.haveRev = file->m_HaveRev;
                setup.openedHere = file->m_MyOpenAction != 0;
            }
            setup.startRev = command->m_CallerValue;
            setup.spec = command->m_CallerText;
            setup.serverKey = command->GetServerKey();
            setup.completeHistory = settings.m_FetchCompleteHist.load();
            setup.depotTarget = m_BusTarget;
            // The start-up history reloads through the main window, one
            // handed on from another pane by its spec, the tree's own by
            // the tree's history command.
            setup.reloadBy = historyMode ? CQxHistoryClosing::kReloadStartup
                             : command->m_CallerItem == CQxFrameDialogs::DepotHistory::kHandedOn
                                 ? CQxHistoryClosing::kReloadSpec
                                 : CQxHistoryClosing::kReloadOwner;
            if (historyMode) setup.historyPath = command->m_CallerText;
            // The callback holds the tree's pointer, so it may be called only while the tree
            // exists.
            setup.isRemotePath = [this](const std::wstring& path)
            { return IsRemoteDepotPath(wxString(path)); };
            file.reset();
            host->GetFrameDialogs().OpenDepotHistory(this, setup, command);
        }
    }
    else
    {
        const std::wstring& error = command->GetErrorText();
        // The retry can't loop: it requires the complete history setting to be on and turns it off
        // before asking again, so the same error a second time fails this test. If the setting
        // can't be stored, a message is shown and nothing is retried.
        if (error.find(kRemoteHistoryError) != std::wstring::npos &&
            settings.m_FetchCompleteHist.load() != 0)
        {
            // Without the integration history the remote depot is not
            // asked: once more, with the reduced options.
            if (!settings.SetFetchCompleteHist(0))
                MessageBox(this, LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED),
                           guiplatform::MB_ICONERROR);
            else
            {
                AddToStatus(LoadStringResource(IDS_DEPOT_HISTORY_RETRY).ToStdWstring(),
                            kStatusWarning);
                PostCommand(this, ID_FILE_HISTORY);
            }
        }
        else if (historyMode)
            MessageBox(this,
                       FormatStringResource(IDS_HISTORY_MODE_FAILED,
                                            {command->m_CallerText, wxString(error)}),
                       guiplatform::MB_ICONERROR);
        SetFocus();
    }
    depotops::StatusBar(0);
}

void CDepotTreeCtrl::OnHistoryClosed(wxWindow* window, std::unique_ptr<CQxHistoryClosing> closing)
{
    CQxAppState* app = GetAppState();
    if (!closing || !app)
    {
        if (window) window->Destroy();
        return;
    }
    CQxSettings& settings = app->m_Settings;
    // The history is loaded again when the window asked for it, or when it may change the complete
    // history setting and its value differs from the stored one.
    const bool reload =
        closing->reload || (closing->maySaveComplete &&
                            closing->completeHistory != settings.m_FetchCompleteHist.load());
    if (reload)
    {
        // The revisions beyond the normal fetch count. With 150 shown and a count of 100, 50 are
        // extra; with 60 shown, the result is held at 0. If more were asked for explicitly, or the
        // count is 0, the full number is kept.
        int extra = closing->revisionCount;
        const int count = settings.m_FetchHistCount.load();
        if (!closing->moreAskedExplicitly && count > 0) extra = std::max(0, extra - count);
        app->m_HistoryExtraRevs = extra;
        // Stored before the reload is started below, so the new request finds the changed setting.
        // A failure is reported but does not stop the reload.
        if (closing->maySaveComplete && !settings.SetFetchCompleteHist(closing->completeHistory))
            MessageBox(this, LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED),
                       guiplatform::MB_ICONERROR);
    }
    // Copied out because the closing record is freed before the window is destroyed and the next
    // request is chosen.
    const int reloadBy = closing->reloadBy;
    const std::wstring spec = closing->spec;
    const int startRev = closing->startRev;
    closing.reset();
    if (window) window->Destroy();
    IQxPaneHost* host = QxPaneHost();
    // The reload goes back the way the history came: start-up history through the main window, a
    // handed-on one by its spec, the tree's own through its menu command. With no reload in
    // history mode, closing the history window ends the application.
    if (reload && reloadBy == CQxHistoryClosing::kReloadStartup && host)
        PostCommand(&host->HostWindow(), ID_STARTUP_HISTORY);
    else if (reload && reloadBy == CQxHistoryClosing::kReloadSpec)
    {
        // Run directly, since the spec need not be the item selected in this tree. Marking the
        // command as handed on again makes OnHistoryDone choose the same kind of reload for the
        // next window.
        auto command = std::make_unique<CCmd_History>();
        command->Init(m_BusTarget, true);
        command->m_CallerValue = startRev;
        command->m_CallerText = spec;
        command->m_CallerItem = CQxFrameDialogs::DepotHistory::kHandedOn;
        StartCommand(std::move(command), IDS_HISTORY_STARTING,
                     [&](auto& c) { return c.Run(spec); });
    }
    else if (reload)
        PostCommand(this, ID_FILE_HISTORY);
    else if (host && host->IsInHistoryMode())
        PostCommand(&host->HostWindow(), ID_APP_EXIT);
}

// ---------------------------------------------------------------------------
// File information

void CDepotTreeCtrl::OnFileInfo()
{
    // Unlike the diff and the history, this takes no anchor out of a larger selection: exactly one
    // item must be selected, and it must be a file with a record.
    if (GetSelectedCount() != 1) return;
    const wxTreeItemId item = GetAnchorItem();
    if (!item.IsOk() || IsFolderItem(item) || !GetFileRecord(item)) return;
    CQxAppState* app = GetAppState();
    std::vector<std::wstring> specs;
    GetSelectedSpecs(specs, app && app->m_bOverlayMappings.load() != 0, false, false);
    auto command = std::make_unique<CCmd_Opened>();
    command->Init(m_BusTarget, true);
    // Gives this request its own reply message, which OnInquiryMessage passes to OnFileInfoDone.
    command->SetReplyMsg(WM_FILE_INFO_DONE);
    // The item by its record and the tree's generation: a reply for a
    // reloaded tree finds no record.
    command->m_CallerValue = GetItemValue(item);
    command->m_CallerItem = m_nGeneration;
    command->m_CallerText = GetFileRecord(item)->m_DepotPath;
    StartCommand(std::move(command), IDS_STARTUP_FILE_INFO,
                 [&](auto& c) { return c.Run(true, false, -1, std::move(specs)); });
}

void CDepotTreeCtrl::OnFileInfoDone(std::unique_ptr<CCmd_Opened> command)
{
    IQxPaneHost* host = QxPaneHost();
    CQxAppState* app = GetAppState();
    if (command && !command->GetError() && host && app)
    {
        CQxFileStats* file = nullptr;
        // The record is used only if the tree's generation is unchanged, the index is still in
        // range and the depot path still matches, so an index that now belongs to another file is
        // rejected. With no record the window still opens, from the path and the server's list.
        if (command->m_CallerItem == m_nGeneration)
        {
            const int index = command->m_CallerValue;
            file = index >= 0 && index < m_FileCount ? m_Files.GetAt(index) : nullptr;
            if (file && file->m_DepotPath != command->m_CallerText) file = nullptr;
        }
        CQxSettings& settings = app->m_Settings;
        // Updated before it is read for the window just below.
        settings.UpdateUserAtClient();
        CQxFrameDialogs::FileInfo info = CQxFrameDialogs::MakeFileInfo(
            file, command->m_CallerText, command->GetFileStatsList(), settings.GetUserAtClient());
        // Emptied only after the window's information has been built from it.
        command->GetFileStatsList().clear();
        host->GetFrameDialogs().OpenFileInfoWindow(this, info);
    }
    depotops::StatusBar(0);
}
