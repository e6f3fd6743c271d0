// CMainFrame: the "%" placeholders of the tools menu: the items of the
// active pane's selection, the per-item runs and the enable rule.
#include "CCmd_Fstat.h"
#include "CCmd_Opened.h"
#include "CMainFrame.h"
#include "CPanePlaceholder.h"
#include "CQxAppState.h"
#include "CQxPaneView.h"
#include "CQxToolLine.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "ResourceModule.h"

#include <wx/weakref.h>

#include <algorithm>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
// Turns the active pane's selection into the values of a tool's "%" placeholder and decides when a
// tool entry is enabled. ExpandSelectionMacro gathers all items for one command line, while
// RunToolPerItem starts the tool once per item. Both get opened files from GetOpenedLocalPaths,
// where an empty list stands for the whole workspace, so in the depot pane an empty selection is
// stopped before the call. OnUpdateToolCommand tests pane, depth and count in advance. The pane
// numbers are the ones ActivePaneIndex returns.
constexpr int kDepot = 0, kPending = 1, kLabels = 2, kBranches = 3, kUsers = 4, kClients = 5,
              kJobs = 6, kSubmitted = 7;

// Only empty strings at the front go: {"", "a", ""} becomes {"a", ""}. If all are empty, find_if
// returns end() and the whole list is erased.
void DropLeadingEmpty(std::vector<std::wstring>& items)
{
    auto first =
        std::find_if(items.begin(), items.end(), [](const std::wstring& t) { return !t.empty(); });
    items.erase(items.begin(), first);
}

bool ServerBusy()
{
    CQxAppState* state = GetAppState();
    return state && state->m_ServerState.IsBusy();
}

// Depths in the pending tree (not server levels): a changelist under its
// root, a file or job under its changelist.
constexpr int kChangeDepth = 1;
// Files and jobs share this depth, so IsFirstSelectedFile has to tell them apart.
constexpr int kFileDepth = 2;

// An empty head matches nothing, so a caption that loads as empty text cannot claim every item.
bool StartsWith(const std::wstring& text, const std::wstring& head)
{
    return !head.empty() && text.compare(0, head.size(), head) == 0;
}
} // namespace

// specs is input and output. On success it holds the local paths and their number is returned. A
// failed query leaves the input in it and a cancelled one clears it, both returning 0, so callers
// must go by the count.
int CMainFrame::GetOpenedLocalPaths(std::vector<std::wstring>& specs)
{
    CQxAppState* state = GetAppState();
    if (!state) return 0;
    // Empty specs: every file opened in the client workspace; then one
    // query per file, all under one key, while the window stays
    // responsive. Cancel or quitting ends the series with nothing.
    std::vector<std::wstring> found, leftOut;
    const guiplatform::ServerWaitResult asked = guiplatform::WaitForWork(
        [&](const guiplatform::ServerWork& work)
        {
            CCmd_Opened opened;
            work.Prepare(opened);
            // A failure of this first query ends the series, while a failure for a single file
            // below only sets that file aside.
            if (!opened.Run(false, false, -1, specs) || opened.GetError()) return false;
            for (const auto& file : opened.GetFileStatsList())
            {
                if (work.Cancelled()) return false;
                CCmd_Fstat fstat;
                work.Prepare(fstat);
                if (!fstat.RunFile(false, file->m_DepotPath, false, 0) || fstat.GetError())
                {
                    leftOut.push_back(file->m_DepotPath);
                    continue;
                }
                // Each path goes in at the front, so files listed as a, b, c come out as c, b, a.
                // Records without a client path are skipped.
                if (CQxFileStatsList* records = fstat.GetFileStatsList())
                    for (const auto& record : *records)
                        if (!record->m_ClientPath.empty())
                            found.insert(found.begin(), record->m_ClientPath);
            }
            return true;
        },
        this);
    // Told here, on the window thread, once the series has ended.
    for (const std::wstring& path : leftOut)
        AddToStatus(FormatStringResource(IDS_TOOL_OPENED_FILE_LEFT_OUT, {path}).ToStdWstring(),
                    kStatusWarning);
    if (!asked.Done() || !asked.value)
    {
        if (asked.Cancelled()) specs.clear();
        return 0;
    }
    specs = std::move(found);
    return int(specs.size());
}

// Returns the number of items, 0 when there is nothing to work on, or -1 when the pane could not
// supply the items. OnToolCommand picks its message by that sign.
int CMainFrame::ExpandSelectionMacro(wchar_t letter, std::vector<std::wstring>& items)
{
    const int pane = ActivePaneIndex();
    if (pane != kDepot && pane != kPending) return 0;
    CQxPaneContent* content = ActivePaneContent();
    items.clear();
    switch (letter)
    {
    case L'O':
        // An empty list passed on would mean every opened file, so an empty depot selection ends
        // here.
        if (pane == kDepot && (!content->GetSelectedSpecs(items) || items.empty())) return 0;
        if (pane == kPending) items.clear();
        if (GetOpenedLocalPaths(items) == 0) return 0;
        break;
    case L'D':
        if (pane == kDepot)
        {
            if (!content->GetSelectedSpecs(items) || items.empty()) return -1;
        }
        else
        {
            if (!content->GetSelectedDepotPaths(items) || items.empty()) return -1;
            // Dropping the empty paths can leave no items, and the result is then 0, not -1.
            DropLeadingEmpty(items);
        }
        break;
    default:
        if (!content->GetSelectedLocalPaths(items)) return -1;
        break;
    }
    return int(items.size());
}

int CMainFrame::ExpandPaneNameMacro(std::vector<std::wstring>& items)
{
    CQxPaneView* view = CQxPaneView::GetActiveView();
    const wxString name = view ? view->GetSelectedName() : wxString();
    if (name.empty()) return 0;
    items.assign(1, name.ToStdWstring());
    return 1;
}

// Handles small letters only; OnToolCommand lowers P, C and J before it calls. The folder arrives
// with its "%" form unresolved, because each item has its own directory.
void CMainFrame::RunToolPerItem(const CQxToolLine& line, wchar_t letter, int index,
                                const std::wstring& folder)
{
    const int pane = ActivePaneIndex();
    if (pane != kDepot && pane != kPending) return;
    CQxPaneContent* content = ActivePaneContent();
    std::vector<std::wstring> items;
    bool ok = true;
    if (letter == L'o')
    {
        if (pane == kDepot) ok = content->GetSelectedSpecs(items);
        // On a zero count the list may still hold the depot specs that went in. Without the clear,
        // the tool would run on those.
        if (ok && (pane == kPending || !items.empty()) && GetOpenedLocalPaths(items) == 0)
            items.clear();
    }
    else if (letter == L'd')
    {
        if (pane == kDepot)
            ok = content->GetSelectedSpecs(items);
        else
        {
            ok = content->GetSelectedDepotPaths(items);
            DropLeadingEmpty(items);
        }
    }
    else if (pane == kPending && letter == L'j')
    {
        const std::vector<std::wstring> texts = content->GetSelectedItemTexts();
        // The selection is walked from its end, and texts containing "#" are left out.
        for (auto it = texts.rbegin(); it != texts.rend(); ++it)
            if (it->find(L'#') == std::wstring::npos) items.push_back(*it);
    }
    else if (pane == kPending && (letter == L'p' || letter == L'c'))
    {
        const std::vector<std::wstring> texts = content->GetSelectedItemTexts();
        if (!texts.empty())
        {
            const std::wstring& text = texts.front();
            const std::wstring numbered =
                LoadStringResource(IDS_PENDING_CHANGE_CAPTION).ToStdWstring();
            if (StartsWith(text, LoadStringResource(IDS_PENDING_DEFAULT_CAPTION).ToStdWstring()))
                items.push_back(L"default");
            else if (StartsWith(text, numbered))
            {
                // The caption is cut off, then leading blanks, then all from the next blank on: a
                // remainder of "  1234 text" gives "1234".
                std::wstring rest = text.substr(numbered.size());
                rest.erase(0, rest.find_first_not_of(L' '));
                items.push_back(rest.substr(0, rest.find(L' ')));
            }
            else
                items.push_back(text);
        }
    }
    else
        ok = content->GetSelectedLocalPaths(items);

    if (!ok || items.empty())
    {
        guiplatform::ShowAppMessageBox(
            this,
            FormatStringResource(ok ? IDS_TOOL_NO_ITEMS : IDS_TOOL_NO_SELECTION, {line.Shown()}),
            guiplatform::MB_ICONERROR);
        return;
    }

    const CQxSettings& s = m_Shared.settings;
    const bool shellOpen = s.GetToolCommand(index).empty();
    const bool refresh = s.GetToolIsRefresh(index) != 0;
    bool refreshDue = false;
    // StartTool can wait while the window handles events. After it returns false, the frame's
    // existence is tested before a member is used again.
    wxWeakRef<CMainFrame> self(this);
    for (const std::wstring& item : items)
    {
        std::wstring dir = folder;
        // For "/ws/src/a.c" the directory is "/ws/src". An item without a slash is used whole.
        if (!dir.empty() && dir[0] == L'%')
        {
            const size_t slash = item.rfind(L'/');
            dir = slash == std::wstring::npos ? item : item.substr(0, slash);
        }
        if (shellOpen)
        {
            const std::wstring document =
                item.substr(item.find_first_not_of(L" \"") == std::wstring::npos
                                ? item.size()
                                : item.find_first_not_of(L" \""));
            std::wstring trimmed = document;
            while (!trimmed.empty() && (trimmed.back() == L' ' || trimmed.back() == L'"'))
                trimmed.pop_back();
            // The first document that fails to open is reported and ends the series.
            if (const int code = ShellOpenTool(trimmed, dir))
            {
                ToolStartFailed(code, trimmed);
                break;
            }
            if (s.m_ShowCommandTrace.load() != 0) AddStatusMessage(trimmed, 7, false);
            refreshDue = refreshDue || refresh;
            continue;
        }
        if (!StartTool(index, line.Argv({item}), line.Shown({item}), dir))
        {
            if (!self) return;
            break;
        }
        refreshDue = refreshDue || refresh;
    }
    // One refresh covers the series, even one that broke off after some items had run.
    if (refreshDue) RefreshAfterTool();
}

bool CMainFrame::OnUpdateToolCommand(uint32_t id)
{
    const int i = int(id) - int(ID_TOOL_FIRST);
    if (i < 0 || i >= CQxSettings::kToolSlots) return false;
    const CQxSettings& s = m_Shared.settings;
    if (s.GetToolIsRefresh(i) && ServerBusy()) return false;
    const std::wstring text = s.GetToolCommand(i) + L" " + s.GetToolArguments(i);
    const bool commandEmpty = s.GetToolCommand(i).empty();
    const int pane = ActivePaneIndex();
    CQxPaneContent* content = ActivePaneContent();
    // Without content the count is 0, and the lambdas below test it before they dereference
    // content.
    const int selected = content ? content->GetSelectedCount() : 0;

    auto depotFiles = [&](int most)
    {
        return pane == kDepot && selected >= 1 && selected <= most &&
               !content->SelectionHasFolder() && content->SelectionHasLocalFile();
    };
    // Only the first selected item's depth and kind are looked at.
    auto pendingFiles = [&](int most)
    {
        return pane == kPending && selected >= 1 && selected <= most &&
               content->GetFirstSelectedLevel() == kFileDepth && content->IsFirstSelectedFile();
    };
    auto listSelected = [&](int which)
    { return pane == which && content && content->GetSelectedRow() != -1; };
    const int unlimited = 1 << 30;

    // A "%f" folder needs a selected file to take the directory from, whatever the arguments hold.
    if (s.GetToolInitialDirectory(i) == L"%f" && !depotFiles(unlimited) && !pendingFiles(unlimited))
        return false;
    // The first placeholder alone decides; a line with none is enabled.
    const int pos = CQxToolLine::FindToolArgMacro(text, 0);
    if (pos < 0) return true;
    const wchar_t letter = text[size_t(pos) + 1];
    switch (letter)
    {
    case L'F':
    case L'f':
    case L'L':
    case L'l':
    case L'R':
    case L'r':
    {
        // Without a command the document itself is opened, and that works for one item only. Small
        // letters run per item and have no such limit.
        const int most =
            (letter == L'F' || letter == L'L' || letter == L'R') && commandEmpty ? 1 : unlimited;
        if (letter == L'L' || letter == L'l') return depotFiles(most);
        if (letter == L'R' || letter == L'r') return pendingFiles(most);
        return pane == kDepot ? depotFiles(most) : pendingFiles(most);
    }
    case L'D':
    case L'd':
    {
        // With a limit of 0 both tests fail, so this letter stays disabled when the command is
        // empty.
        const int most = commandEmpty ? 0 : unlimited;
        return (pane == kDepot && selected >= 1 && selected <= most) || pendingFiles(most);
    }
    case L'O':
    case L'o':
    {
        if (ServerBusy()) return false;
        // Right pane 0 is pane 1 of ActivePaneIndex. It is asked for opened files whichever pane
        // is active.
        auto* pending = dynamic_cast<CQxPaneView*>(m_pRightPanes[0]);
        CQxPaneContent* list = pending ? pending->GetPaneContent() : nullptr;
        return list && (list->DefaultChangeHasFiles() || list->HasNumberedChanges());
    }
    case L'C':
    case L'c':
        if (pane == kSubmitted) return listSelected(kSubmitted);
        [[fallthrough]];
    case L'P':
    case L'p':
        return pane == kPending && selected == 1 &&
               content->GetFirstSelectedLevel() == kChangeDepth;
    case L'S':
    case L's':
        return listSelected(kSubmitted);
    case L'A':
    case L'a':
        return listSelected(kLabels);
    case L'B':
    case L'b':
        return listSelected(kBranches);
    case L'I':
    case L'i':
        return listSelected(kClients);
    case L'U':
    case L'u':
        return listSelected(kUsers);
    case L'J':
    case L'j':
        if (pane == kJobs) return listSelected(kJobs);
        // At file depth, an item that is not a file is a job.
        return pane == kPending && selected >= 1 &&
               content->GetFirstSelectedLevel() == kFileDepth && !content->IsFirstSelectedFile();
    default:
        return true;
    }
}
