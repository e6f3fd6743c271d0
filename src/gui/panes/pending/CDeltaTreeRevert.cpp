// The pending tree's reverts: of the selection (with a question unless
// every file is unchanged or opened for add), of a whole changelist, of
// a changelist's unchanged files through a confirmation list, and their
// replies: reverted files leave the tree in place, or a depot refresh
// reloads both panes past 500 files.
#include "CDeltaTreeCtrl.h"

#include "CCmd_Diff.h"
#include "CCmd_ListOp.h"
#include "CCmd_ListOpStat.h"
#include "CCmd_Opened.h"
#include "CCmd_Revert.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxSettings.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxLimits.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
// Fewer files than this are a short diff.
constexpr size_t kShortDiffFiles = 6;
// The confirmation list reverts the changelist at once above this many.
constexpr size_t kFileByFileMax = 2;

// Change number 0 gives "default", 1234 gives "1234". The result serves as the changelist argument
// of CCmd_Revert::Run and, through m_CallerText, as the name shown in the status message.
std::wstring ChangeWord(int number)
{
    return number ? std::to_wstring(number) : std::wstring(L"default");
}

// Any answer but Yes counts as no, so a box closed without a choice reverts nothing.
bool AskYesNo(wxWindow* parent, const wxString& text)
{
    return guiplatform::ShowAppMessageBox(parent, text,
                                          guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION) ==
           guiplatform::IDYES;
}
} // namespace

// Picks one of three routes. With the always-warn setting the question comes at once; a single
// changelist of the user's own goes to RevertChangelist; otherwise a query runs first, and
// ConfirmAndRevert judges from its result whether a question is needed. The queries change nothing
// on the server.
void CDeltaTreeCtrl::OnRevertSelection()
{
    // A running flow's replies still use the work lists.
    CQxAppState* app = GetAppState();
    if (!app || app->m_ServerState.IsBusy()) return;
    CQxSettings* s = Settings();
    if (s && s->m_AlwaysWarnOnRevert.load())
    {
        // With true the list also takes the files opened for add; with false, as for m_PathList2
        // below, it leaves them out.
        GetSelectedDepotPaths(&m_WorkList, true);
        return ConfirmAndRevert(nullptr);
    }
    const wxTreeItemId first = FirstSelected();
    // A changelist selected alone is reverted by its number instead of by a list of paths. One
    // without file children ends here with no question.
    if (CMultiSelTreeCtrl::GetSelectedCount() == 1 && IsMyChangeItem(first))
    {
        if (HasFileChild(first)) RevertChangelist();
        return;
    }
    GetSelectedDepotPaths(&m_WorkList, true);
    // Servers below this level get no revert preview. The list of opened files is fetched instead,
    // and ConfirmAndRevert looks at each file's open action.
    if (QxServerLevel() < kLevelRevertUnchanged)
    {
        auto opened = std::make_unique<CCmd_Opened>();
        opened->Init(m_BusTarget, true);
        opened->SetReplyMsg(WM_REVERT_UNCHANGED_DONE);
        SetStatusText(LoadStringResource(IDS_STARTUP_FILE_INFO));
        if (opened->Run(false, false, -1, m_WorkList))
            opened.release(); // the reply hands it back
        else
            SetStatusText(wxString());
        return;
    }
    // The files opened for add have nothing to compare: they are counted.
    GetSelectedDepotPaths(&m_PathList2, false);
    auto preview = std::make_unique<CCmd_Revert>();
    preview->Init(m_BusTarget, true);
    preview->SetReplyMsg(WM_REVERT_UNCHANGED_DONE);
    // The reply needs the number of adds, which the preview does not cover. With 5 files selected,
    // 2 of them opened for add, m_WorkList has 5 paths, m_PathList2 has 3 and this value is 2.
    preview->m_CallerValue = int(m_WorkList.size() - m_PathList2.size());
    // Nothing but adds leaves nothing to preview, so the command is passed on without being run:
    // no unchanged lines plus the adds equals m_WorkList.size(), and the question is skipped.
    if (m_PathList2.empty()) return ConfirmAndRevert(std::move(preview));
    SetStatusText(LoadStringResource(IDS_PENDING_FINDING_UNCHANGED));
    // The two true flags ask for unchanged files only and for a preview. The command is released
    // only once Run has accepted it; otherwise the unique_ptr still frees it.
    if (preview->Run(m_PathList2, std::wstring(), true, true, false, false))
        preview.release(); // the reply hands it back
    else
        SetStatusText(wxString());
}

// Starts from "ask" and drops the question only on evidence from the finished query. A null
// command, a failed query or a count that does not add up all leave it in place. It relies on
// m_WorkList still being the list OnRevertSelection gathered.
void CDeltaTreeCtrl::ConfirmAndRevert(std::unique_ptr<CQxCommand> command)
{
    CQxSettings* s = Settings();
    const bool always = s && s->m_AlwaysWarnOnRevert.load();
    bool ask = true, unchangedOnly = false;
    if (!always && command)
    {
        if (auto* opened = dynamic_cast<CCmd_Opened*>(command.get()))
        {
            // A failed query says nothing about the files, so the list is taken from the selection
            // again and the question stays.
            if (opened->GetError())
                GetSelectedDepotPaths(&m_WorkList, true);
            else
            {
                // The server's own list replaces the gathered one. One file with an action other
                // than add is enough to ask: add, add, edit gives true, add, add gives false.
                m_WorkList.clear();
                ask = false;
                for (const auto& f : opened->GetFileStatsList())
                {
                    m_WorkList.push_back(f->m_DepotPath);
                    ask = ask || f->m_MyOpenAction != CQxFileStats::kActionAdd;
                }
            }
        }
        else if (auto* preview = dynamic_cast<CCmd_Revert*>(command.get()))
        {
            // Lines marked ", not reverted" are changed files and do not count. With 5 selected
            // and 2 adds, three plain lines make 3 + 2 = 5 and no question; if one of them is
            // marked, 2 + 2 = 4 and the user is asked.
            size_t unchanged = 0;
            for (const std::wstring& line : preview->GetRevertedList())
                unchanged += line.find(L", not reverted") == std::wstring::npos;
            const size_t adds = size_t(preview->m_CallerValue);
            if (!preview->GetError() && unchanged + adds == m_WorkList.size())
            {
                ask = false;
                // One add in the selection is enough to use the plain kRevert below;
                // kRevertUnchanged is for a selection made up of unchanged files alone.
                unchangedOnly = adds == 0;
            }
        }
    }
    command.reset();
    if ((always || ask) && !AskYesNo(this, LoadStringResource(IDS_REVERT_SELECTED_QUESTION)))
    {
        SetStatusText(wxString());
        return;
    }
    auto revert = std::make_unique<CCmd_ListOpStat>();
    revert->Init(m_BusTarget, true, true);
    revert->m_DepotFilterMode = GetDepotFilterMode();
    SetStatusText(LoadStringResource(IDS_STATUS_REVERTING_FILES));
    if (revert->Run(m_WorkList,
                    unchangedOnly ? CCmd_ListOp::kRevertUnchanged : CCmd_ListOp::kRevert, 0))
        revert.release(); // the reply hands it back
    else
        SetStatusText(wxString());
}

// Reverts the whole changelist that is first in the selection, always after a question. Newer
// servers let the question name the number of changed files; older ones get the general text.
void CDeltaTreeCtrl::RevertChangelist()
{
    const wxTreeItemId change = FirstSelected();
    const int number = GetChangeNumber(change);
    if (number < 0) return;
    wxString question;
    if (QxServerLevel() >= kLevelLocalDigests)
    {
        // SelectChangedFiles moves the tree's selection onto the changed files, so the selection
        // count is their number. A false result counts as 0 and picks the "none changed" text.
        const int changed =
            SelectChangedFiles(true, nullptr) ? CMultiSelTreeCtrl::GetSelectedCount() : 0;
        question = changed ? FormatStringResource(IDS_LISTOPS_REVERT_CHANGED,
                                                  {wxString::Format("%d", changed)})
                           : LoadStringResource(IDS_LISTOPS_REVERT_NONE_CHANGED);
        // The count above replaced the user's selection. The changelist is selected again before
        // the question appears, and the selection state is applied anew to match.
        UnselectAll();
        SetSelectState(change, true);
        ApplySelectionState(Logic().m_nSelState);
    }
    else
        question = LoadStringResource(IDS_REVERT_SELECTED_QUESTION);
    if (!AskYesNo(this, question)) return;
    // This path matches the whole depot; the changelist given to Run narrows it to the files
    // opened in that change.
    m_RevertChangeArgs = {L"//..."};
    // OnRevertDone reads this flag. Left set, it would take the reply of this real revert for a
    // preview and offer the files for revert again.
    m_RevertAfterDiff = false;
    auto revert = std::make_unique<CCmd_Revert>();
    revert->Init(m_BusTarget, true, true);
    SetStatusText(LoadStringResource(IDS_STATUS_REVERTING_FILES));
    if (revert->Run(m_RevertChangeArgs, ChangeWord(number), false, false, false, false))
        revert.release(); // the reply hands it back
    else
        SetStatusText(wxString());
}

// Works on the anchor item, not on the selection, and reverts nothing itself. Older servers
// compare the files with a diff answered in OnDiffDone, newer ones run a revert preview answered
// in OnRevertDone; both replies lead to RevertFiles.
void CDeltaTreeCtrl::OnRevertUnchanged()
{
    CQxAppState* app = GetAppState();
    const wxTreeItemId anchor = FromItem(Logic().m_hAnchor);
    if (!app || app->m_ServerState.IsBusy() || !IsMyChangeItem(anchor)) return;
    m_WorkList.clear();
    wxBusyCursor busy;
    SetStatusText(LoadStringResource(IDS_PENDING_COMPARING_FILES));
    const int level = QxServerLevel();
    size_t files = 0;
    for (const wxTreeItemId& c : Children(anchor))
    {
        if (!GetFile(c)) continue;
        // Exactly kMaxGatheredFiles files still pass; the next one stops the method before a
        // command has started. The limit holds for both server levels, though only the older one
        // needs the paths.
        if (++files > kMaxGatheredFiles)
        {
            SetStatusText(wxString());
            guiplatform::ShowAppMessageBox(this, LoadStringResource(IDS_LISTOPS_TOO_MANY),
                                           guiplatform::MB_OK | guiplatform::MB_ICONWARNING);
            return;
        }
        if (level < kLevelRevertUnchanged)
        {
            const std::wstring text = GetItemText(c).ToStdWstring();
            m_WorkList.push_back(text.substr(0, text.rfind(L'#')));
        }
    }
    if (level < kLevelRevertUnchanged)
    {
        auto diff = std::make_unique<CCmd_Diff>();
        diff->Init(m_BusTarget, true, true);
        SetStatusText(LoadStringResource(files < kShortDiffFiles
                                             ? IDS_PENDING_FINDING_UNCHANGED
                                             : IDS_LISTOPS_FINDING_UNCHANGED_MANY));
        if (diff->Run(m_WorkList, std::wstring(), L'r'))
            diff.release(); // the reply hands it back
        else
            SetStatusText(wxString());
    }
    else
    {
        const std::wstring change = ChangeWord(GetChangeNumber(anchor));
        auto preview = std::make_unique<CCmd_Revert>();
        preview->Init(m_BusTarget, true, true);
        preview->m_CallerText = change;
        if (preview->Run({}, change, true, true, false, false))
            preview.release(); // the reply hands it back
        else
            SetStatusText(wxString());
    }
    m_RevertAfterDiff = true;
}

// m_RevertAfterDiff tells the diff started by OnRevertUnchanged from an ordinary one, which is
// just reported. The server key is released here unless a started revert has taken it over.
void CDeltaTreeCtrl::OnDiffDone(std::unique_ptr<CCmd_Diff> command)
{
    if (!command) return;
    if (m_RevertAfterDiff)
    {
        m_RevertAfterDiff = false;
        const std::vector<std::wstring> unchanged = command->GetStrList();
        if (RevertFiles(unchanged, command->GetServerKey(), false) && !MainWindowClosing()) return;
    }
    else
        ReportDiff(*command);
    command->ReleaseServerLock();
    SetStatusText(wxString());
}

// Returns true only if a started command has taken over the key. On false the caller still holds
// the key and must release it.
bool CDeltaTreeCtrl::RevertFiles(const std::vector<std::wstring>& files, int key, bool unchanged)
{
    if (files.empty())
    {
        AddToStatus(LoadStringResource(IDS_LISTOPS_NOTHING_TO_REVERT).ToStdWstring(),
                    kStatusWarning);
        return false;
    }
    IQxPaneHost* host = QxPaneHost();
    std::vector<std::wstring> lines = files;
    bool removed = false;
    // The dialog works on a copy and may shorten it; "removed" then tells that the list no longer
    // stands for the whole changelist.
    if (!host || !host->GetFrameDialogs().RunRevertList(lines, removed)) return false;
    const int level = QxServerLevel();
    const wxTreeItemId anchor = FromItem(Logic().m_hAnchor);
    // Three untouched lines go as one command for the changelist. Two lines, or three left after
    // one was removed, go file by file, so that a file taken off the list is not reverted.
    if (!removed && level >= kLevelRevertUnchanged && anchor.IsOk() &&
        lines.size() > kFileByFileMax)
    {
        // The whole changelist's unchanged files at once.
        const std::wstring change = ChangeWord(GetChangeNumber(anchor));
        auto revert = std::make_unique<CCmd_Revert>();
        revert->Init(m_BusTarget, true, true);
        revert->m_CallerText = change;
        m_RevertAfterDiff = false;
        if (revert->Run({}, change, true, false, false, false))
            revert.release(); // the reply hands it back
        else
            SetStatusText(wxString());
        // False although the revert may be running: it was started without the key, so the caller
        // has to release it.
        return false;
    }
    m_WorkList.clear();
    // Preview lines carry a revision and a remark after the path, which the cut at the last "#"
    // removes. On older servers the lines come from the diff as plain paths, and their special
    // characters are escaped before they serve as arguments.
    for (const std::wstring& line : lines)
        m_WorkList.push_back(level >= kLevelRevertUnchanged ? line.substr(0, line.rfind(L'#'))
                                                            : EscapeSpecialChars(line));
    auto revert = std::make_unique<CCmd_ListOpStat>();
    revert->Init(m_BusTarget, true, true, key);
    if (!revert->Run(m_WorkList, unchanged ? CCmd_ListOp::kRevertUnchanged : CCmd_ListOp::kRevert,
                     0))
        return false;
    revert.release(); // the reply hands it back
    SetStatusText(LoadStringResource(IDS_LISTOPS_REVERTING_LISTED));
    return true;
}

// Handles two kinds of reply: a preview, whose unchanged files go to RevertFiles, and a finished
// revert, whose files leave the panes. "followed" records whether a later step has taken the key.
void CDeltaTreeCtrl::OnRevertDone(std::unique_ptr<CCmd_Revert> command)
{
    if (!command) return;
    bool followed = false;
    const int key = command->GetServerKey();
    // A reference into the command, which therefore has to live until the end of this method.
    std::vector<std::wstring>& reverted = command->GetRevertedList();
    if (!command->GetError() && m_RevertAfterDiff)
    {
        // The preview of a changelist's unchanged files: offered for revert.
        m_RevertAfterDiff = false;
        std::vector<std::wstring> unchanged;
        for (const std::wstring& line : reverted)
            if (line.find(L", not reverted") == std::wstring::npos) unchanged.push_back(line);
        followed = RevertFiles(unchanged, key, command->IsUnchanged());
    }
    else if (!command->GetError())
    {
        const size_t n = reverted.size();
        // Up to the limit the items are removed one by one. With nothing still to revert that call
        // returns false, so the key is released below; the depot refresh takes the key with it.
        if (n <= kMaxInPlaceFiles)
            followed = RemoveRevertedFiles(reverted, true, 0, 0, key, 0);
        else if (IQxPaneHost* host = QxPaneHost())
        {
            host->UpdateDepotView(true, key);
            followed = true;
        }
        const wxString count = wxString::Format("%zu", n);
        const bool ofChange =
            command->IsUnchanged() && !command->m_CallerText.empty() && !command->IsPreview();
        AddToStatus((ofChange ? FormatStringResource(IDS_LISTOPS_REVERTED_UNCHANGED_CHANGE,
                                                     {count, wxString(command->m_CallerText)})
                              : FormatStringResource(IDS_LISTOP_REVERTED, {count}))
                        .ToStdWstring(),
                    kStatusCompleted);
    }
    // A follow-up owns the key, unless the window is closing.
    if (!followed || MainWindowClosing()) command->ReleaseServerLock();
}

// Removes the files from the tree and, with tellDepot, reports each to the depot pane. With
// stillToRevert set, it goes on with the paths left in m_PathList2. True means that a command or a
// refresh now holds the key.
bool CDeltaTreeCtrl::RemoveRevertedFiles(const std::vector<std::wstring>& lines, bool tellDepot,
                                         int notAllReverted, int stillToRevert, int key,
                                         int filterMode)
{
    // Both panes hold their painting during the loop. Each Freeze needs its Thaw, so the loop must
    // not return early.
    Freeze();
    if (m_hDepotWnd) m_hDepotWnd->Freeze();
    for (const std::wstring& line : lines)
    {
        const std::wstring depotPath = line.substr(0, line.rfind(L'#'));
        // The message carries a pointer into depotPath, which lives for this pass only; the
        // receiver must be done with it when Send returns.
        if (const guiplatform::TargetId depot = tellDepot ? DepotTarget() : 0)
            if (auto* bus = guiplatform::MessageBus::Current())
                bus->Send(depot, WM_PANE_FILE_UPDATE,
                          reinterpret_cast<uintptr_t>(depotPath.c_str()), 0);
        const wxTreeItemId item = FindFileItem(depotPath);
        if (!item.IsOk()) continue;
        // The parent has to be read before the item is deleted.
        const wxTreeItemId change = GetItemParent(item);
        DeleteFileItem(item);
        // A changelist that lost its last file is put back to the not-loaded state. A nonzero
        // notAllReverted prevents this, as the change then still has files that were not reverted.
        if (GetChildCount(change) == 0 && notAllReverted == 0)
        {
            ClearExpandedState(change);
            SetChildCount(change, 0);
            SetItemValue(change, kNotLoaded);
        }
        UpdateChangeImage(change);
    }
    Thaw();
    Refresh();
    if (m_hDepotWnd)
    {
        m_hDepotWnd->Thaw();
        m_hDepotWnd->Refresh();
    }
    if (stillToRevert == 0 || m_PathList2.empty())
    {
        SetStatusText(wxString());
        return false;
    }
    auto more = std::make_unique<CCmd_ListOpStat>();
    more->Init(m_BusTarget, true, true, key);
    // Hands the number of files removed in this round to the second command.
    more->SetUnchangedCount(int(lines.size()));
    more->m_DepotFilterMode = filterMode;
    SetStatusText(LoadStringResource(IDS_STATUS_REVERTING_FILES));
    if (more->Run(m_PathList2, CCmd_ListOp::kRevertUnchanged, 0))
    {
        more.release(); // the reply hands it back
        return true;
    }
    // The refresh takes the key over as well.
    if (IQxPaneHost* host = QxPaneHost())
    {
        host->UpdateDepotView(true, key);
        return true;
    }
    return false;
}
