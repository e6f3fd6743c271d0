// CDepotTreeCtrl: the filters (files opened anywhere or here, a list of
// names or specs, what the find dialog found) and the find dialog's
// results. A filtered pane is an ordinary refresh whose adders drop what
// the filter's paths leave out.
//
// A new filter replaces the one in force only once its paths are known:
// a reply with an error or nothing in it leaves the pane as it was.
#include "CDepotTreeCtrl.h"

#include "CCmd_Files.h"
#include "CCmd_Fstat.h"
#include "CCmd_Opened.h"
#include "CFindFilesDlg.h"
#include "CQxAppState.h"
#include "CommandIds.h"
#include "FilterDepotDlg.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxCommandSupport.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/utils.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::QxMessageEvent;
using guiplatform::CommandIds::ToWx;

namespace
{
// Matches result lines such as "//depot/a.c#3 - delete change 12 by ...", whose head revision is a
// delete.
const wchar_t kDeletedAtHead[] = L" - delete change ";

// The path of a result line: the text before its '#'.
std::wstring CutAtRevision(const std::wstring& line)
{
    // A line without '#' gives npos, and substr then keeps it whole, so plain depot paths pass
    // through unchanged. "//depot/a.c#3 - edit change 7" becomes "//depot/a.c".
    return line.substr(0, line.find(L'#'));
}

bool DeletedAtHead(const std::wstring& line)
{
    const size_t hash = line.find(L'#');
    // The search starts at the '#', so a path that happens to contain the delete text does not
    // count as deleted.
    return hash != std::wstring::npos && line.find(kDeletedAtHead, hash) != std::wstring::npos;
}
} // namespace

// Empty when there is no app state. UseAsFilter records this value with the filter, and
// RefilterSpecList compares it to tell whether the paths still belong to the connected server.
wxString CDepotTreeCtrl::CurrentPort() const
{
    CQxAppState* app = GetAppState();
    return app ? wxString(app->m_Settings.GetPort()) : wxString();
}

wxString CDepotTreeCtrl::CurrentClient() const
{
    CQxAppState* app = GetAppState();
    return app ? wxString(app->m_Settings.GetClient()) : wxString();
}

// ---------------------------------------------------------------------------
// Commands and messages

void CDepotTreeCtrl::BindFilterCommands()
{
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OpenFilterDialog(); }, ToWx(ID_DEPOT_FILTER));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ClearFilter(true); }, ToWx(ID_DEPOT_FILTER_CLEAR));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&)
        {
            // Handed to the dialog by OpenFindDialog and reset when the dialog reports in
            // OnFindFilesResult.
            m_bFindFocusSpec = true;
            OpenFindDialog();
        },
        ToWx(ID_FRAME_FIND));
    if (guiplatform::MessageBus::Current())
        Bind(wxEVT_QX_MESSAGE, &CDepotTreeCtrl::OnFilterMessage, this);
}

// TakePayload makes this handler the owner of the reply. A command of an unexpected type fails the
// dynamic_cast and is deleted at the end of its case.
void CDepotTreeCtrl::OnFilterMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_OPENED_DONE:
        if (auto command = event.TakePayload<CQxCommand>())
            if (auto* opened = dynamic_cast<CCmd_Opened*>(command.get()))
            {
                // OnOpenedDone wraps the raw pointer in its own unique_ptr, so ownership must be
                // given up here or the command would be deleted twice.
                command.release();
                OnOpenedDone(opened);
            }
        break;
    case WM_DEPOT_FILTER_FILES_DONE:
        if (auto command = event.TakePayload<CQxCommand>())
            if (auto* files = dynamic_cast<CCmd_Files*>(command.get()))
            {
                SetMessageText(wxString());
                // An error counts as a search that found nothing. The call must still be made,
                // because it is what starts the next entry of a spec list or ends the building.
                if (files->GetError())
                    OnFilterSearchDone(std::list<std::wstring>());
                else
                    OnFilterSearchDone(files->GetFileList());
            }
        break;
    case WM_DEPOT_REFILTER_DONE:
        // The fstat answer may come in several batches before the command itself. Their paths
        // gather in m_NewFilterPaths, and the command's arrival, handled below, completes the
        // conversion.
        if (event.GetLParam() == CCmd_Fstat::kBatchLParam)
        {
            if (auto batch = event.TakePayload<CQxFstatBatch>())
                for (const auto& record : batch->records)
                    m_NewFilterPaths.push_back(m_nRefilterTarget == 1 ? record->m_ClientPath
                                                                      : record->m_DepotPath);
        }
        else if (auto command = event.TakePayload<CQxCommand>())
            if (auto* fstat = dynamic_cast<CCmd_Fstat*>(command.get()))
            {
                command.release();
                OnRefilterDone(fstat);
            }
        break;
    case WM_DEPOT_FILTER_OPENED:
        event.SetResult(OnDepotFilterOpened(event.GetWParam()));
        break;
    case WM_GET_DEPOT_FILTER:
        event.SetResult(OnGetDepotFilter(reinterpret_cast<int*>(event.GetLParam())));
        break;
    case WM_FIND_FILES_RESULT:
        event.SetResult(OnFindFilesResult(reinterpret_cast<CFindFilesDlg*>(event.GetLParam())));
        break;
    default:
        event.Skip();
    }
}

intptr_t CDepotTreeCtrl::OnDepotFilterOpened(uintptr_t which)
{
    // 1 asks for files opened anywhere, 2 for those opened here; other values are ignored.
    if (which == 1 || which == 2) FilterToOpened(which == 1);
    return 0;
}

// Answers 0 both without a filter and for a filter made from a spec list or the find dialog, so 0
// does not mean that the pane is unfiltered. The mode pointer may be null.
intptr_t CDepotTreeCtrl::OnGetDepotFilter(int* mode) const
{
    const int answer = m_bFilterActive && (m_FilterMode == kFilterOpenedAnywhere ||
                                           m_FilterMode == kFilterOpenedHere)
                           ? m_FilterMode
                           : 0;
    if (mode) *mode = answer;
    return answer;
}

// ---------------------------------------------------------------------------
// The filter's paths

void CDepotTreeCtrl::AddToFilter(const std::vector<std::wstring>& lines)
{
    for (const std::wstring& line : lines)
        m_FilterPaths.push_back(CutAtRevision(line));
    m_bFilterActive = true;
    SetCaption(ViewMode());
}

// The lines must not be m_FilterPaths itself, since that list is emptied before they are read.
void CDepotTreeCtrl::UseAsFilter(const std::vector<std::wstring>& lines, int mode)
{
    m_FilterPaths.clear();
    AddToFilter(lines);
    m_FilterMode = mode;
    m_FilterPort = CurrentPort();
    m_FilterClient = CurrentClient();
    // The servers answer in depot syntax; a local view converts them.
    m_bFilterLocalPaths = false;
}

// ---------------------------------------------------------------------------
// Files opened anywhere or here

void CDepotTreeCtrl::FilterToOpened(bool allClients)
{
    CQxAppState* app = GetAppState();
    if (!app) return;
    auto command = std::make_unique<CCmd_Opened>();
    command->Init(m_BusTarget, true, false, 0);
    // The mode rides on the command, so the reply knows which filter was asked for even if another
    // request was started meanwhile.
    command->m_CallerValue = allClients ? kFilterOpenedAnywhere : kFilterOpenedHere;
    if (!command->Run(allClients, app->m_Settings.m_FilterPendChgsByMyClient.load() != 0, -1, {}))
        return;
    // Once Run succeeds the command belongs to the run and comes back as the payload of the reply.
    // After a failed Run the unique_ptr deletes it.
    command.release();
    SetMessageText(LoadStringResource(IDS_STARTUP_FILE_INFO));
}

// Takes ownership of the command. An error and an empty answer end alike, with a warning and no
// refresh.
void CDepotTreeCtrl::OnOpenedDone(CCmd_Opened* raw)
{
    std::unique_ptr<CCmd_Opened> command(raw);
    SetMessageText(wxString());
    std::vector<std::wstring> paths;
    if (!command->GetError())
        for (const auto& file : command->GetFileStatsList())
            paths.push_back(file->m_DepotPath);
    command->GetFileStatsList().clear();
    if (paths.empty())
    {
        AddToStatus(LoadStringResource(IDS_DEPOT_FILTER_NONE_OPENED).ToStdWstring(),
                    kStatusWarning);
        return;
    }
    UseAsFilter(paths, command->m_CallerValue);
    // Must follow UseAsFilter, because the refresh reads the paths set there.
    OnRefresh();
}

// ---------------------------------------------------------------------------
// A list of names or specs

void CDepotTreeCtrl::FilterBySpecList(const wxString& text)
{
    m_WorkList.clear();
    std::wstring line;
    auto take = [&]
    {
        // Trailing blanks are cut and leading ones kept; a line of nothing but blanks is dropped.
        // With entries put in at the head, "a.c\r\nb.c " gives {b.c, a.c}, and LocateNextSpec,
        // which pops from the back, searches a.c first.
        while (!line.empty() && (line.back() == L' ' || line.back() == L'\t'))
            line.pop_back();
        // At the head: the last entry is the next one searched.
        if (!line.empty()) m_WorkList.insert(m_WorkList.begin(), line);
        line.clear();
    };
    for (wchar_t c : text.ToStdWstring())
        if (c == L'\n')
            take();
        else if (c != L'\r')
            line += c;
    // The last line need not end in a newline, so what is left over is taken here.
    take();
    // An empty list is a request for no filter, unlike a list whose searches find nothing, which
    // keeps the old one.
    if (m_WorkList.empty())
    {
        ClearFilter(true);
        return;
    }
    // The results of all the entries add up in this list, so it is emptied once here and not
    // between searches.
    m_NewFilterPaths.clear();
    m_BuildingMode = kFilterSpecList;
    m_bBuildingFilter = true;
    m_FilterText = text;
    // EndFilterBuilding puts this back, so building a filter leaves the find dialog's spec as it
    // was.
    m_SavedLocateSpec = m_LocateSpec;
    LocateNextSpec();
}

// Keeps one search in flight: it returns as soon as one has started, and that search's reply calls
// it again. With no entry left it ends the building.
void CDepotTreeCtrl::LocateNextSpec()
{
    // An entry that cannot be searched is passed over: the rest still go.
    while (!m_WorkList.empty())
    {
        wxString entry = m_WorkList.back();
        m_WorkList.pop_back();
        // A bare name is searched at any depth. "a.c" becomes "//...a.c" in the entire depot view,
        // or "//ws/...a.c" in the other views for a client named ws. An entry with a slash or
        // backslash goes as typed.
        if (entry.find_first_of("/\\") == wxString::npos)
            entry = ViewMode() == kModeEntireDepot ? "//..." + entry
                                                   : "//" + CurrentClient() + "/..." + entry;
        if (SearchFilterSpec(entry)) return;
    }
    EndFilterBuilding();
}

// True means that a reply will come and carry the building on. On false nothing is pending, so the
// caller must move on or reset the building state itself.
bool CDepotTreeCtrl::SearchFilterSpec(const wxString& spec)
{
    // Typed or pasted text never reaches the server as an option.
    if (spec.StartsWith("-"))
    {
        AddToStatus(FormatStringResource(IDS_DEPOT_FILTER_OPTION_SPEC, {spec}).ToStdWstring(),
                    kStatusWarning);
        return false;
    }
    auto command = std::make_unique<CCmd_Files>();
    command->Init(m_BusTarget, true, false, 0);
    command->SetReplyMsg(WM_DEPOT_FILTER_FILES_DONE);
    if (!command->Run(spec.ToStdWstring())) return false;
    command.release();
    SetMessageText(LoadStringResource(IDS_DEPOT_LOCATE_SEARCHING));
    return true;
}

void CDepotTreeCtrl::OnFilterSearchDone(const std::list<std::wstring>& results)
{
    // OpenFindDialog ends a building by clearing this flag; a search still running then has its
    // reply dropped here.
    if (!m_bBuildingFilter) return;
    CQxAppState* app = GetAppState();
    // Without app state deleted files are left out.
    const bool showDeleted = app && app->m_Settings.m_ShowDeleted.load() != 0;
    m_LocatedFiles.clear();
    // Insertion at the head reverses the order of the results, both in m_LocatedFiles and in the
    // paths copied from it below.
    for (const std::wstring& line : results)
        if (showDeleted || !DeletedAtHead(line))
            m_LocatedFiles.insert(m_LocatedFiles.begin(), line);
    for (const std::wstring& line : m_LocatedFiles)
        m_NewFilterPaths.push_back(CutAtRevision(line));
    // A spec list may have more entries waiting; the find dialog's filter is a single search and
    // ends here.
    if (m_BuildingMode == kFilterSpecList)
        LocateNextSpec();
    else
        EndFilterBuilding();
}

// Closes a building of either kind. With no paths found it warns and keeps the former filter, yet
// still refreshes.
void CDepotTreeCtrl::EndFilterBuilding()
{
    if (m_BuildingMode == kFilterSpecList) m_LocateSpec = m_SavedLocateSpec;
    m_LocatedFiles.clear();
    m_bBuildingFilter = false;
    if (m_NewFilterPaths.empty())
        AddToStatus(LoadStringResource(IDS_DEPOT_FILTER_NONE_FOUND).ToStdWstring(), kStatusWarning);
    else
        UseAsFilter(m_NewFilterPaths, m_BuildingMode);
    // UseAsFilter has copied the paths by now, so the collecting list can be emptied for the next
    // building or conversion.
    m_NewFilterPaths.clear();
    m_BuildingMode = 0;
    OnRefresh();
}

// ---------------------------------------------------------------------------
// Converting the paths to another view's syntax

bool CDepotTreeCtrl::RefilterSpecList(int key)
{
    const bool local = ViewMode() > kModeEntireDepot;
    // A target of 0 or 1 means a conversion is already running. While a filter is being built
    // m_NewFilterPaths is in use, and paths from another server cannot be looked up on this one.
    if (!m_bFilterActive || m_nRefilterTarget >= 0 || m_bBuildingFilter || m_FilterPaths.empty() ||
        m_bFilterLocalPaths == local || m_FilterPort != CurrentPort())
        return false;
    auto command = std::make_unique<CCmd_Fstat>();
    command->Init(m_BusTarget, true, key != 0, key);
    command->SetReplyMsg(WM_DEPOT_REFILTER_DONE);
    m_NewFilterPaths.clear();
    if (!command->Run(false, m_FilterPaths, true, 0))
    {
        // Paths in the wrong syntax would match nothing in the new view, so the filter is dropped
        // when the conversion cannot start.
        ClearFilter(false);
        return false;
    }
    command.release();
    // 1 collects client paths, 0 depot paths, and -1 stands for no conversion running.
    m_nRefilterTarget = local ? 1 : 0;
    return true;
}

void CDepotTreeCtrl::OnRefilterDone(CCmd_Fstat* raw)
{
    std::unique_ptr<CCmd_Fstat> command(raw);
    const bool local = m_nRefilterTarget == 1;
    // Read into local first, then reset, so that the refresh at the end finds no conversion marked
    // as running.
    m_nRefilterTarget = -1;
    // Records that did not travel in a batch are still in the command and join those already
    // collected.
    if (CQxFileStatsList* rest = command->GetFileStatsList())
        for (const auto& record : *rest)
            m_NewFilterPaths.push_back(local ? record->m_ClientPath : record->m_DepotPath);
    if (command->GetError() || m_NewFilterPaths.empty())
    {
        ClearFilter(false);
        AddToStatus(LoadStringResource(IDS_DEPOT_FILTER_DROPPED).ToStdWstring(), kStatusWarning);
    }
    else
    {
        // Paths and syntax flag change together; RefilterSpecList trusts the flag to decide
        // whether a conversion is needed.
        m_FilterPaths = m_NewFilterPaths;
        m_bFilterLocalPaths = local;
    }
    m_NewFilterPaths.clear();
    const int key = command->GetServerKey();
    // Runs whether the filter was converted or dropped, and passes on the key that
    // RefilterSpecList gave the command.
    Refresh(QxServerLevel() != kLevelFullRefreshOnly, key);
}

// ---------------------------------------------------------------------------
// The dialogs

void CDepotTreeCtrl::OpenFilterDialog()
{
    FilterDepotDlg dialog(this);
    // The dialog counts its choices from 0, one below the filter modes, so the order of the modes
    // and of the cases below must agree. Mode 0 gives -1, which is none of the three.
    dialog.m_Choice = m_FilterMode - 1;
    dialog.m_ListText = m_FilterText;
    if (dialog.DoModal() != wxID_OK) return;
    switch (dialog.m_Choice)
    {
    case 0:
        FilterToOpened(true);
        break;
    case 1:
        FilterToOpened(false);
        break;
    case 2:
        FilterBySpecList(dialog.m_ListText);
        break;
    default:
        break;
    }
}

CFindFilesDlg* CDepotTreeCtrl::GetFindDialog() const
{
    return static_cast<CFindFilesDlg*>(m_pFindDlg.get());
}

void CDepotTreeCtrl::OpenFindDialog()
{
    // Abandons a filter still being built, as the dialog works on m_LocatedFiles, which the
    // building's replies would overwrite.
    m_bBuildingFilter = false;
    if (m_pFindDlg)
    {
        // One at a time: the open one shows the new list.
        GetFindDialog()->Raise();
        return;
    }
    auto* dialog = new CFindFilesDlg(this);
    // The dialog gets the address of the tree's own result list, not a copy.
    dialog->Init(m_LocateSpec, &m_LocatedFiles, this, m_bFindFocusSpec);
    if (!dialog->CreateModeless(this))
    {
        dialog->Destroy();
        return;
    }
    m_pFindDlg = dialog;
}

intptr_t CDepotTreeCtrl::OnFindFilesResult(CFindFilesDlg* dialog)
{
    // A report of a dialog that has gone meanwhile.
    if (!dialog || dialog != GetFindDialog()) return 1;
    m_bFindFocusSpec = false;
    switch (dialog->m_ResultCode)
    {
    case CFindFilesDlg::kResultSearch:
        LocateFiles(dialog->m_Spec);
        break;
    case CFindFilesDlg::kResultShowFile:
        ExpandToPath(dialog->m_SelectedFile, true, true, 0, false);
        // Without close-after-find the dialog stays open for the next file, so the closing code
        // below is skipped.
        if (!dialog->m_bCloseAfterFind) return 1;
        break;
    case CFindFilesDlg::kResultFilterBySpec:
        m_NewFilterPaths.clear();
        m_BuildingMode = kFilterFound;
        // Set before the search starts, since OnFilterSearchDone ignores replies without it;
        // undone if no search could be started.
        m_bBuildingFilter = true;
        if (!SearchFilterSpec(dialog->m_Spec))
        {
            m_bBuildingFilter = false;
            m_BuildingMode = 0;
        }
        break;
    case CFindFilesDlg::kResultFilterToList:
        OnRefresh();
        break;
    default:
        break;
    }
    // Closing comes last because the cases above still read the dialog's fields. The pointer is
    // cleared first, so a further report from this dialog is turned away at the top.
    m_pFindDlg = nullptr;
    if (IQxPaneHost* host = QxPaneHost())
        host->OnModelessClosed(dialog);
    else
        dialog->Destroy();
    return 1;
}
