// The pending tree's add flow: the add dialog over local files, the
// add (or edit, or delete) it asks for, and the add's reply, which
// opens refused existing files for edit, takes back new ones, refreshes
// past 500 files or inserts the added files in place.
#include "CDeltaTreeCtrl.h"

#include "CCmd_Add.h"
#include "CCmd_ListOp.h"
#include "CCmd_ListOpStat.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxSettings.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerText.h"
#include "ResourceModule.h"
#include "StrUtil.h"
#include "WxMessageBus.h"

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

// Names without any of the four characters skip the conversion to the server's character set and
// back. With one, a@b becomes a%40b, so the server does not read the rest as a revision.
std::wstring CDeltaTreeCtrl::EscapeSpecialChars(const std::wstring& name)
{
    if (name.find_first_of(L"@#%*") == std::wstring::npos) return name;
    const CNarrowText narrow = ToServerCharSet(name);
    StrBuf out;
    StrUtil::EncodeSpecialChars(narrow.Ptr(), out);
    return FromServerCharSet(out);
}

// True means a command is running and its reply will deal with the server key. The failure paths
// after the lock is taken give the key back here.
bool CDeltaTreeCtrl::AddFilesToChange(const std::vector<wxString>& paths, int change, int dropped)
{
    if (m_ChangeFormOpen)
    {
        AddToStatus(FormatStringResource(IDS_PENDING_FORM_OPEN,
                                         {LoadStringResource(IDS_PENDING_FORM_OPEN_ADD)})
                        .ToStdWstring(),
                    kStatusWarning);
        return false;
    }
    CQxAppState* app = GetAppState();
    IQxPaneHost* host = QxPaneHost();
    int key = 0;
    // The lock is asked for last: when an earlier test fails, no key has been taken that would
    // need releasing.
    if (!app || !host || app->m_ServerState.IsBusy() || !app->GetServerLock(key)) return false;
    SetStatusText(wxString());

    CQxFrameDialogs::AddList dialog;
    // Inserting at the front turns the order round: a, b, c reaches the dialog as c, b, a.
    for (const wxString& path : paths)
        dialog.paths.insert(dialog.paths.begin(), GetExactPathCase(path.ToStdWstring()));
    // This target is the one the dialog starts with. It is set again after the dialog, which may
    // come back with another changelist.
    m_TargetChange = change;
    m_TargetChangeItem = change ? FindChangeItem(change) : m_DefaultItem;
    dialog.changeText = change ? std::to_wstring(change)
                               : LoadStringResource(IDS_PENDING_DEFAULT_CAPTION).ToStdWstring();
    GetChangeChoices(dialog.choices);
    dialog.dropped = dropped != 0;
    dialog.key = key;
    if (!host->GetFrameDialogs().RunAddList(dialog))
    {
        ReleaseKey(key);
        return false;
    }

    // Action 3 is the delete, and its names alone are escaped here; the add command gets them as
    // the dialog returned them. Front insertion reverses the dialog's order.
    m_WorkList.clear();
    for (const std::wstring& file : dialog.files)
        m_WorkList.insert(m_WorkList.begin(), dialog.action == 3 ? EscapeSpecialChars(file) : file);
    m_TargetChange = dialog.change;
    m_TargetChangeItem = dialog.change ? FindChangeItem(dialog.change) : m_DefaultItem;

    if (dialog.action == 3)
    {
        auto del = std::make_unique<CCmd_ListOpStat>();
        del->Init(m_BusTarget, true, true, key);
        if (del->Run(m_WorkList, CCmd_ListOp::kDelete, dialog.change))
        {
            del.release(); // the reply hands it back
            SetStatusText(LoadStringResource(IDS_STATUS_OPENING_FOR_DELETE));
            return true;
        }
    }
    else
    {
        auto add = std::make_unique<CCmd_Add>();
        add->Init(m_BusTarget, true, true, key);
        add->SetMode(dialog.action);
        // Without a tree item for the target changelist the flag is set whatever the dialog says.
        // OnAddDone tests it when choosing between refreshing the depot view and inserting in
        // place.
        add->SetHitMaxFileSeeks(m_TargetChangeItem.IsOk() ? dialog.refresh : true);
        if (add->Run(dialog.change, m_WorkList))
        {
            add.release(); // the reply hands it back
            SetStatusText(LoadStringResource(IDS_STATUS_ADDING_FILES));
            return true;
        }
    }
    // Nothing started: the key is given back.
    ReleaseKey(key);
    return false;
}

// Picks one ending for a successful add, tested in this order: edit the existing files, revert the
// new ones, refresh the depot view, insert in place. The first three pass the server key on; after
// the last, after an error or when a follow-up does not start, the key is released here.
void CDeltaTreeCtrl::OnAddDone(std::unique_ptr<CCmd_Add> command)
{
    if (!command) return;
    const int key = command->GetServerKey();
    const int mode = command->GetMode();
    CQxFileStatsList& added = command->GetFileStatsList();
    std::vector<std::wstring>& existing = command->GetExistingList();
    bool followed = false;
    if (!command->GetError())
    {
        AddToStatus(FormatStringResource(IDS_LISTOPS_ADD_DONE,
                                         {wxString::Format("%zu", command->GetFileCount())})
                        .ToStdWstring(),
                    kStatusCompleted);
        CQxSettings* s = Settings();
        IQxPaneHost* host = QxPaneHost();
        // Mode 0 never enters this branch or the revert below, so files that already exist are
        // left alone and the added ones go on to the refresh or the insertion.
        if (mode != 0 && !existing.empty())
        {
            // The files the depot has are opened for edit; in mode 1 the
            // new ones it added are taken back after that. The chain ends
            // in a refresh: the added files are not in the tree yet.
            m_WorkList = existing;
            auto edit = std::make_unique<CCmd_ListOpStat>();
            edit->Init(m_BusTarget, true, true, key);
            edit->SetHitMaxFileSeeks(true);
            edit->m_AddFollowUp = true;
            for (const auto& stats : added)
                edit->AddFileToRefresh(*stats, mode == 1);
            added.clear();
            SetStatusText(LoadStringResource(IDS_STATUS_OPENING_FOR_EDIT));
            followed = edit->Run(m_WorkList, CCmd_ListOp::kEdit, command->GetChange());
            if (followed) edit.release(); // the reply hands it back
        }
        else if (mode == 1 && !added.empty())
        {
            m_WorkList.clear();
            // The depot paths are copied out first because clearing the list destroys the records
            // that hold them.
            for (const auto& stats : added)
                m_WorkList.push_back(stats->m_DepotPath);
            added.clear();
            auto revert = std::make_unique<CCmd_ListOpStat>();
            revert->Init(m_BusTarget, true, true, key);
            revert->SetHitMaxFileSeeks(true);
            SetStatusText(LoadStringResource(IDS_STATUS_REVERTING_FILES));
            followed = revert->Run(m_WorkList, CCmd_ListOp::kRevert, 0);
            if (followed) revert.release(); // the reply hands it back
        }
        else if (command->HitMaxFileSeeks() || (s && s->m_ShowEntireDepot.load() == 3))
        {
            added.clear();
            if (host)
            {
                host->UpdateDepotView(true, key);
                // The key went along with the refresh, so it counts as a follow-up and the release
                // at the end is skipped.
                followed = true;
            }
        }
        else
            InsertAddedFiles(added);
    }
    if (!followed) SetStatusText(wxString());
    // A follow-up owns the key, unless the window is closing.
    if (!followed || MainWindowClosing()) command->ReleaseServerLock();
}

// Takes the records over from the list; it is empty afterwards, and records without a changelist
// item are dropped with it.
void CDeltaTreeCtrl::InsertAddedFiles(CQxFileStatsList& added)
{
    CQxSettings* s = Settings();
    Freeze();
    wxTreeItemId last;
    for (auto& stats : added)
    {
        if (!stats) continue;
        // The changelist must be looked up while stats still owns the record, since the insertion
        // below moves it away.
        const wxTreeItemId change = FindOrInsertChangeItem(*stats, true);
        if (!change.IsOk()) continue;
        InsertFileItem(std::move(stats), change, false);
        last = change;
    }
    added.clear();
    // The changelist of the last inserted file alone is given its expander and, if the setting
    // asks for it, opened.
    if (last.IsOk() && GetChildrenCount(last, false) > 0)
    {
        SetChildCount(last, 1);
        if (s && s->m_ExpandChgLists.load()) Expand(last);
    }
    Thaw();
    // One sort after the loop replaces a sort at each inserted file.
    SortChildren(GetRootItem(), true);
    Refresh();
    Update();
    if (IQxPaneHost* host = QxPaneHost()) host->NoteServerUpdate(2);
}
