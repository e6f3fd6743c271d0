/*
 * Keeps one load state per pane and tells the main window at once that a refresh is done, so that
 * the frame's own bookkeeping and the start-up go on without a list being fetched. State 0 of pane
 * 0 is what marks the first depot refresh, the one that continues the start-up. Where a real
 * pending tree sits in right pane 0, saving and gathering submit files are passed on to it, looked
 * up anew on each call. Switching the client is the one operation here that waits for a server
 * command before it changes the settings.
 */
#include "CQxPaneOperations.h"

#include "CCmd_Describe.h"
#include "CDeltaTreeCtrl.h"
#include "CDeltaView.h"
#include "CMainFrame.h"
#include "CQxAppState.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "ResourceModule.h"

int CQxPaneOperations::GetLoadState(int pane) const
{
    return pane >= 0 && pane < kPanes ? m_LoadStates[pane] : 0;
}

void CQxPaneOperations::RefreshList(int pane)
{
    // Pane 0 is left out because RefreshDepot sets its state and must still find 0 there to
    // recognise the first load.
    if (pane < 1 || pane >= kPanes) return;
    m_LoadStates[pane] = 1;
    m_Frame.NotePaneRefreshed(pane);
    m_Frame.NoteServerUpdate(2);
}

void CQxPaneOperations::ClearList(int pane)
{
    // Clearing pane 0 makes the next RefreshDepot count as a first load again.
    if (pane >= 0 && pane < kPanes) m_LoadStates[pane] = 0;
}

namespace
{
CDeltaTreeCtrl* PendingTree(CMainFrame& frame)
{
    // The cast gives null for an absent pane as well as for one of another class, so callers must
    // test the result.
    auto* view = dynamic_cast<CDeltaView*>(frame.GetRightPane(0));
    return view ? view->GetTreeCtrl() : nullptr;
}
} // namespace

void CQxPaneOperations::RefreshDepot(bool, int key)
{
    // The lock goes back before the window is told, so that ContinueStartup does not run with this
    // refresh's key still held.
    if (key)
        if (CQxAppState* app = GetAppState()) app->ReleaseServerLock(key);
    // Must be read before the state is set to 1 below, or the first load would never be noticed.
    const bool first = m_LoadStates[0] == 0;
    m_LoadStates[0] = 1;
    m_Frame.NotePaneRefreshed(0);
    m_Frame.NoteServerUpdate(2);
    // The pending pane's first load continues the start.
    if (first) m_Frame.ContinueStartup(true);
}

namespace
{
// A form field's value: the text after "Name:" and blanks or tabs, up to
// the line's end.
std::wstring FormField(const std::wstring& form, const std::wstring& name)
{
    // With the colon in the key, "Owner" does not match a longer field name. A match counts only
    // at the line's start: "Owner:", a tab, "ann" and a carriage return give a value start of 7
    // and the result "ann". A missing field and a blank one both give an empty string.
    const std::wstring key = name + L":";
    for (size_t at = 0; at < form.size();)
    {
        size_t end = form.find(L'\n', at);
        if (end == std::wstring::npos) end = form.size();
        std::wstring line = form.substr(at, end - at);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.rfind(key, 0) == 0)
        {
            const size_t v = line.find_first_not_of(L" \t", key.size());
            return v == std::wstring::npos ? std::wstring() : line.substr(v);
        }
        at = end + 1;
    }
    return std::wstring();
}

// Finds word only where blanks, tabs or the text's ends surround it, so "unlocked" does not count
// as "locked". In "unlocked locked" the hit at 2 fails on the "n" before it, the search goes on
// from 8 and the hit at 9 succeeds. The word must not be empty, since the search moves on by its
// length.
bool HasWord(const std::wstring& text, const std::wstring& word)
{
    size_t at = 0;
    while ((at = text.find(word, at)) != std::wstring::npos)
    {
        const bool startOk = at == 0 || text[at - 1] == L' ' || text[at - 1] == L'\t';
        const size_t end = at + word.size();
        const bool endOk = end == text.size() || text[end] == L' ' || text[end] == L'\t';
        if (startOk && endOk) return true;
        at = end;
    }
    return false;
}
} // namespace

bool CQxPaneOperations::SwitchToClient(const std::wstring& client, bool, bool portChanged)
{
    CQxAppState* app = GetAppState();
    if (!app) return false;
    CQxSettings& settings = app->m_Settings;
    // The client's form, asked synchronously: a locked client belongs to
    // its owner.
    CCmd_Describe describe;
    if (guiplatform::RunAndWait(describe,
                                [&] { return describe.Run(CCmd_Describe::kClient, client); })
            .Succeeded(describe))
    {
        const std::wstring form = describe.GetDescription();
        const std::wstring owner = FormField(form, L"Owner"), user = settings.GetUser();
        // Refused only when the client is locked, the form names an owner and that name differs
        // from the user's, upper and lower case counting as different.
        if (HasWord(FormField(form, L"Options"), L"locked") && !owner.empty() && owner != user)
        {
            m_Frame.AddStatusMessage(
                guiplatform::FormatStringResource(IDS_CLIENT_LOCKED_BY_OWNER, {client, owner, user})
                    .ToStdWstring(),
                kStatusWarning, false);
            return false;
        }
    }
    else
        return false;
    // The path is stored while the old client is still the current one in the settings; SetClient
    // must come after it.
    if (settings.m_ExpandFlag.load() == 1)
        settings.SaveConnectionExpandPath(GetSelectedDepotPath());
    settings.SetClient(client, true, false, false);
    m_Frame.UpdateCaption(false);
    m_Frame.ShowPreferences(false, portChanged, 0, 0);
    return true;
}

bool CQxPaneOperations::CanSetPassword(const std::wstring& user) const
{
    CQxAppState* app = GetAppState();
    // Without an application state the busy test is skipped and a non-empty user name is enough.
    return !user.empty() && !(app && app->m_ServerState.IsBusy());
}

void CQxPaneOperations::SaveExpandedChanges()
{
    if (CDeltaTreeCtrl* pending = PendingTree(m_Frame)) pending->SaveExpandedChanges();
}

IQxPaneOperations::SubmitFiles CQxPaneOperations::GetSubmitFiles() const
{
    CDeltaTreeCtrl* pending = PendingTree(m_Frame);
    return pending ? pending->GetSubmitFiles() : SubmitFiles();
}
