// CMainFrame's printing and utility commands.
#include "CMainFrame.h"

#include "CQxAppState.h"
#include "CQxFrameUtility.h"
#include "CQxListFilters.h"
#include "CQxPaneContent.h"
#include "CQxPaneView.h"
#include "CQxPasteText.h"
#include "CQxStartupOperations.h"
#include "CQxTextPrintout.h"
#include "CommandIds.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "UserProgram.h"

#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/generic/prntdlgg.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/utils.h>

#include <cstdlib>
#include <iterator>

using guiplatform::CommandIds::ToWx;

// Starts from a 10-point teletype font and lays the stored size, face, weight and style over it,
// so a missing or unusable setting falls back to something that still prints in columns.
wxFont CMainFrame::PrintFont() const
{
    CQxSettings& settings = m_Shared.settings;
    // The stored size is the form font's character height; in print it
    // counts hundredths of an inch, so a form's text prints about as large
    // as it shows.
    constexpr double kPointsPerInch = 72.0, kStoredUnitsPerInch = 100.0;
    constexpr int kDefaultPoints = 10;
    // Only the magnitude of the stored height counts, and 0 keeps the default size. A stored -15
    // becomes 15 * 72 / 100 = 10.8 points.
    const int size = std::abs(settings.m_DialogFontSize.load());
    wxFont font(wxFontInfo(kDefaultPoints).Family(wxFONTFAMILY_TELETYPE));
    if (size > 0) font.SetFractionalPointSize(size * kPointsPerInch / kStoredUnitsPerInch);
    const std::wstring face = settings.m_DialogFontFace.Get();
    if (!face.empty())
    {
        // The face is tried on a copy, so a name that cannot be set, or one that turns out
        // proportional, leaves the teletype font in place. Weight and style are applied afterwards
        // to whichever font was kept.
        wxFont named = font;
        // Only a fixed-pitch face keeps the columns of the text.
        if (named.SetFaceName(wxString(face.substr(0, 31))) && named.IsFixedWidth()) font = named;
    }
    // A weight of 0 or below counts as not set and gives the normal weight.
    font.SetWeight(wxFontWeight(settings.m_DialogFontWeight.load() > 0
                                    ? settings.m_DialogFontWeight.load()
                                    : wxFONTWEIGHT_NORMAL));
    font.SetStyle(settings.m_DialogFontItalic.load() ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    return font;
}

// Returns true when the job was printed. False covers both a cancelled dialog, which stays silent,
// and a printer error, which is shown to the user here, so a caller need not report it again.
bool CMainFrame::PrintText(const wxString& text, const wxString& title)
{
    // Works on a copy of the print data; m_PageSetup changes only after a successful print.
    wxPrintDialogData data(m_PageSetup.GetPrintData());
    data.EnableSelection(false);
    data.EnablePageNumbers(false);
    data.EnablePrintToFile(false);
    wxPrinter printer(&data);
    CQxTextPrintout printout(title, text.ToStdWstring(), m_PageSetup.GetMarginTopLeft(),
                             m_PageSetup.GetMarginBottomRight(), PrintFont());
    // The last argument brings up the print dialog. What the user picked there is copied back into
    // m_PageSetup, so the next print and the page setup dialog start from it.
    if (printer.Print(nullptr, &printout, true))
    {
        m_PageSetup.SetPrintData(printer.GetPrintDialogData().GetPrintData());
        return true;
    }
    // A cancelled dialog also makes Print return false, so the last error is what tells it from a
    // real failure.
    if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
        guiplatform::ShowMessageBox(this, guiplatform::LoadStringResource(IDS_PRINT_NOT_STARTED),
                                    GetTitle(), guiplatform::MB_OK | guiplatform::MB_ICONERROR);
    return false;
}

bool CMainFrame::IsBranchFilteredOut(const CQxBranch& branch, const wchar_t* user) const
{
    // The filter object is built anew for the call over the shared settings, so no filter state is
    // kept in the frame.
    return CQxListFilters(m_Shared.settings).IsBranchFilteredOut(branch, user);
}

bool CMainFrame::IsClientFilteredOut(const CQxClient& client, const wchar_t* user,
                                     const wchar_t* currentClient,
                                     const wchar_t* defaultClient) const
{
    return CQxListFilters(m_Shared.settings)
        .IsClientFilteredOut(client, user, currentClient, defaultClient);
}

bool CMainFrame::PathMatchesSpecList(const std::wstring& path,
                                     const std::vector<std::wstring>& specs)
{
    return CQxListFilters::PathMatchesSpecList(path, specs);
}

// The New Job and New Label ids bound here are the same ids that their handlers pass on to a pane.
// That is why SendToPane must keep the event from travelling up to the frame.
void CMainFrame::BindUtilityCommands()
{
    const auto bind = [this](uint32_t id, void (CMainFrame::*handler)()) { BindMenu(id, handler); };
    bind(ID_FILE_PAGE_SETUP, &CMainFrame::OnFilePageSetup);
    bind(ID_FILE_ADD, &CMainFrame::OnAddFiles);
    bind(ID_NEW_OBJECT, &CMainFrame::OnNewObject);
    bind(ID_JOB_NEW, &CMainFrame::OnNewJob);
    bind(ID_LABEL_NEW, &CMainFrame::OnNewLabel);
    bind(ID_HELP_GETTING_STARTED, &CMainFrame::OnHelpGettingStarted);
    bind(ID_EDIT_PASTE, &CMainFrame::OnEditPaste);
    bind(ID_STARTUP_HISTORY, &CMainFrame::OnStartupHistory);
}

// The dialog edits a copy, so cancelling leaves the old margins and paper. PrintText reads both
// from m_PageSetup.
void CMainFrame::OnFilePageSetup()
{
    // wxWidgets' own dialog: margins in millimetres, and it leaves the
    // event loop running.
    wxPageSetupDialogData data(m_PageSetup);
    data.EnableMargins(true);
    wxGenericPageSetupDialog dialog(nullptr, &data);
    dialog.SetName("PageSetup");
    if (dialog.ShowModal() == wxID_OK) m_PageSetup = dialog.GetPageSetupDialogData();
}

// Null when there is no pane at that index or when the window there is not a CQxPaneView, as with
// a CPanePlaceholder, which is a plain wxPanel. Callers have to test the result.
CQxPaneContent* CMainFrame::RightPaneContent(int index) const
{
    auto* view = dynamic_cast<CQxPaneView*>(GetRightPane(index));
    return view ? view->GetPaneContent() : nullptr;
}

// Asks the pane's content whether it would take a command, without running it, by sending the
// update event a menu would send. A content without a handler for the id answers false.
bool CMainFrame::PaneAnswers(int index, uint32_t command) const
{
    CQxPaneContent* pane = RightPaneContent(index);
    wxWindow* window = pane ? pane->GetWnd() : nullptr;
    if (!window) return false;
    wxUpdateUIEvent update(ToWx(command));
    update.SetEventObject(window);
    // A handler that runs but does not call Enable counts as a yes; one that calls Enable(false)
    // counts as a no. Local processing keeps a parent's handler from answering for the pane.
    return window->GetEventHandler()->ProcessEventLocally(update) &&
           (!update.GetSetEnabled() || update.GetEnabled());
}

// Returns true if the content handled the command. Otherwise the drop has already been reported on
// the status line when false comes back, so callers can ignore the result.
bool CMainFrame::SendToPane(int index, uint32_t command)
{
    CQxPaneContent* pane = RightPaneContent(index);
    wxWindow* window = pane ? pane->GetWnd() : nullptr;
    // Processed by the content alone: a command it leaves must not climb
    // back to the frame, which would hand it over again.
    wxCommandEvent event(wxEVT_MENU, ToWx(command));
    event.SetEventObject(window);
    if (window && window->GetEventHandler()->ProcessEventLocally(event)) return true;
    DropPaneCommand(index, command);
    return false;
}

// Warns that a pane did not take a command, naming the command by its menu text and the pane by
// its caption. A negative index stands for the depot pane. Either name may end up empty, and the
// warning is still given.
void CMainFrame::DropPaneCommand(int index, uint32_t command)
{
    wxString name;
    if (wxMenuBar* bar = GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(ToWx(command))) name = item->GetItemLabelText();
    // Blanks go first so that the dots are really at the end: a label "New Label... " becomes "New
    // Label".
    name.Trim().Trim(false);
    if (name.EndsWith("...")) name.RemoveLast(3);
    CQxPaneContent* pane = index < 0 ? DepotPaneContent() : RightPaneContent(index);
    AddStatusMessage(
        guiplatform::FormatStringResource(IDS_FRAME_PANE_COMMAND_DROPPED,
                                          {name, pane ? pane->GetCaption() : wxString()})
            .ToStdWstring(),
        kStatusWarning, false);
}

void CMainFrame::OnAddFiles()
{
    // Without a client root the server information brings it first; its
    // reply opens the dialog. When it cannot ask, the dialog opens where
    // it was last left.
    CQxAppState* state = GetAppState();
    if (state && state->GetClientRoot().empty())
    {
        // The mode is set before the request is made. AddFilesFromDialog puts it back to 0, which
        // also covers the case where OnServerInfo returns false and the dialog opens at once.
        m_nInfoMode = 1;
        if (OnServerInfo()) return;
    }
    AddFilesFromDialog();
}

// Lets the user pick files, remembers the filter and folder used, and hands the files to the
// pending pane. A cancelled dialog changes no setting, but the information mode is cleared either
// way.
void CMainFrame::AddFilesFromDialog(const wxString& folder)
{
    m_nInfoMode = 0;
    CQxSettings& settings = m_Shared.settings;
    CQxAppState* state = GetAppState();
    const std::wstring root = state ? state->GetClientRoot() : std::wstring();
    const std::wstring start = CQxFrameUtility::AddFilesFolder(
        folder.ToStdWstring(), settings.m_AddFileCurDir.Get(), root);
    // The stored pattern comes first, as the dialog's own custom filter.
    const std::wstring stored = settings.m_AddFileFilter.Get();
    // The filter string is a chain of description|pattern pairs. A stored pattern is put in front
    // as a pair of its own, which moves the built-in filters one position down.
    wxString filters = guiplatform::LoadStringResource(IDS_ADD_FILES_FILTERS);
    if (!stored.empty())
        filters =
            guiplatform::FormatStringResource(IDS_ADD_FILES_CUSTOM_FILTER, {wxString(stored)}) +
            "|" + wxString(stored) + "|" + filters;
    wxFileDialog dialog(this, guiplatform::LoadStringResource(IDS_ADD_FILES_TITLE), wxString(start),
                        wxString(), filters, wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    // The saved index counts the built-in filters from 1, leaving 0 for the stored pattern. A
    // saved 2 therefore means the second built-in filter in both cases: position 2 with a stored
    // pattern in front, position 2 - 1 = 1 without. With no stored pattern, 0 leaves the dialog's
    // default.
    const int index = settings.m_AddFileFilterIndex.load();
    if (!stored.empty())
        dialog.SetFilterIndex(index >= 0 ? index : 0);
    else if (index > 0)
        dialog.SetFilterIndex(index - 1);
    if (dialog.ShowModal() != wxID_OK) return;
    // Index 0 is the stored pattern when there is one.
    settings.SetAddFileFilterIndex(stored.empty() ? dialog.GetFilterIndex() + 1
                                                  : dialog.GetFilterIndex());
    wxArrayString paths;
    dialog.GetPaths(paths);
    std::vector<wxString> chosen(paths.begin(), paths.end());
    // The folder of the first chosen file is kept and is one of the inputs for the start folder
    // next time.
    if (!chosen.empty())
        settings.SetAddFileCurDir(wxFileName(chosen.front()).GetPath().ToStdWstring());
    AddFilesToPending(chosen);
}

// Gathers the paths to add from the chosen ones and passes them to the pending pane, which is
// right-hand pane 0. False means that pane has no content yet or did not accept the files.
bool CMainFrame::AddFilesToPending(const std::vector<wxString>& chosen)
{
    std::vector<std::wstring> wide;
    wide.reserve(chosen.size());
    for (const wxString& path : chosen)
        wide.push_back(path.ToStdWstring());
    const std::vector<std::wstring> list = CQxFrameUtility::CollectAddedPaths(
        wide,
        []
        {
            PostStatusMsg(guiplatform::LoadStringResource(IDS_ADD_FILES_MANY).ToStdWstring(),
                          kStatusWarning);
        });
    CQxPaneContent* pending = RightPaneContent(0);
    return pending &&
           pending->AddFilesToChange(std::vector<wxString>(list.begin(), list.end()), 0, 0);
}

// Maps the current right-hand pane to its "new" command. The table is indexed by pane number, so
// its order must match the panes: 1 is labels and 5 is jobs, as in OnNewLabel and OnNewJob. Pane 3
// gives ID_USER_NEW; -1 or 6 falls outside and gives 0, which OnNewObject answers with a beep.
uint32_t CMainFrame::NewObjectCommand() const
{
    // Nothing can be created among submitted changes.
    constexpr uint32_t kNewOf[] = {ID_CHANGE_NEW, ID_LABEL_NEW,  ID_BRANCH_NEW,
                                   ID_USER_NEW,   ID_CLIENT_NEW, ID_JOB_NEW};
    return m_nRightPane >= 0 && size_t(m_nRightPane) < std::size(kNewOf)
               ? kNewOf[size_t(m_nRightPane)]
               : 0;
}

void CMainFrame::OnNewObject()
{
    const uint32_t command = NewObjectCommand();
    if (command == ID_CLIENT_NEW)
    {
        // A new client goes through a direct call instead of a menu event, so the drop that
        // SendToPane would report has to be reported here.
        CQxPaneContent* clients = RightPaneContent(m_nRightPane);
        if (!clients || !clients->OnNewClient()) DropPaneCommand(m_nRightPane, command);
    }
    else if (command)
        SendToPane(m_nRightPane, command);
    else
        wxBell();
}

void CMainFrame::OnNewJob()
{
    // The command goes to the jobs pane whichever pane is current, unlike OnNewObject, which
    // follows m_nRightPane.
    constexpr int kJobsPane = 5;
    SendToPane(kJobsPane, ID_JOB_NEW);
}

void CMainFrame::OnNewLabel()
{
    constexpr int kLabelsPane = 1;
    SendToPane(kLabelsPane, ID_LABEL_NEW);
}

void CMainFrame::OnHelpGettingStarted()
{
    // The first place that has the document opens it; when none has it
    // the status line names every place looked in.
    const std::vector<std::wstring> places = CQxFrameUtility::GettingStartedPlaces(
        m_HelpPath.ToStdWstring(),
        guiplatform::LoadStringResource(IDS_GETTING_STARTED_OTHER).ToStdWstring());
    wxString looked;
    for (const std::wstring& place : places)
    {
        const wxString path(place);
        if (wxFileName::FileExists(path))
        {
            // The first existing file ends the search even if it cannot be opened; later places
            // are not tried after a failed start.
            if (platform::OpenWithDesktop(path.utf8_string()) == 0) return;
            constexpr int kNoProgram = 31; // the shell's code: no program for the type
            AddStatusMessage(
                guiplatform::FormatStringResource(IDS_GETTING_STARTED_NO_PROGRAM,
                                                  {path, wxString::Format("%d", kNoProgram)})
                    .ToStdWstring(),
                kStatusError, false);
            return;
        }
        // Collects the places that had no file, separated by commas, for the message below, which
        // is reached when none of them had one.
        looked += (looked.empty() ? "" : ", ") + path;
    }
    AddStatusMessage(
        guiplatform::FormatStringResource(IDS_GETTING_STARTED_NOT_FOUND, {looked}).ToStdWstring(),
        kStatusError, false);
}

// The depot counterpart of RightPaneContent, null under the same conditions.
CQxPaneContent* CMainFrame::DepotPaneContent() const
{
    auto* view = dynamic_cast<CQxPaneView*>(GetDepotView());
    return view ? view->GetPaneContent() : nullptr;
}

namespace
{
// How often a paste of project items looks whether the expansion before
// the next item has ended.
constexpr int kPasteStepMs = 250;

// The clipboard's bytes under a format registered by name.
class NamedBytes : public wxDataObjectSimple
{
public:
    explicit NamedBytes(const wxDataFormat& format) : wxDataObjectSimple(format) {}
    size_t GetDataSize() const override { return bytes.size(); }
    // The caller provides the buffer and must make it at least GetDataSize() bytes long.
    bool GetDataHere(void* buf) const override
    {
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(buf));
        return true;
    }
    // The buffer belongs to the caller, so its bytes are copied, replacing what was held before.
    bool SetData(size_t len, const void* buf) override
    {
        const auto* p = static_cast<const uint8_t*>(buf);
        bytes.assign(p, p + len);
        return true;
    }
    std::vector<uint8_t> bytes;
};
} // namespace

// Takes the first format it finds, in the order text, file list, project items, so a clipboard
// that offers both text and files is pasted as text. Every path closes the clipboard before acting
// on the data, because the paste may show a message box or start server work, and other programs
// could not use the clipboard meanwhile.
void CMainFrame::OnEditPaste()
{
    if (!wxTheClipboard->Open()) return;
    const wxDataFormat uriList("text/uri-list");
    const wxDataFormat projectItems("CF_VSREFPROJECTITEMS");
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT))
    {
        wxTextDataObject text;
        const bool got = wxTheClipboard->GetData(text);
        wxTheClipboard->Close();
        if (got) PasteText(text.GetText().ToStdWstring());
        return;
    }
    if (wxTheClipboard->IsSupported(uriList))
    {
        NamedBytes files(uriList);
        const bool got = wxTheClipboard->GetData(files);
        wxTheClipboard->Close();
        // PasteFileName takes a single name, so a list of several files pastes one at most. An
        // empty name is ignored there.
        if (got)
            PasteFileName(CQxPasteText::FirstFileOfUriList(
                std::string(files.bytes.begin(), files.bytes.end())));
        return;
    }
    if (wxTheClipboard->IsSupported(projectItems))
    {
        NamedBytes items(projectItems);
        const bool got = wxTheClipboard->GetData(items);
        wxTheClipboard->Close();
        if (got) PasteProjectItems(items.bytes);
        return;
    }
    wxTheClipboard->Close();
}

namespace
{
// A pasted spec that begins with '-' would reach the server as an option.
bool RefuseOptionSpec(wxWindow* parent, const std::wstring& spec)
{
    // Only the first character matters: "-f" is refused with a message, "//depot/-f" passes, and
    // an empty spec passes too, leaving the caller to deal with it.
    if (spec.empty() || spec[0] != L'-') return false;
    guiplatform::ShowAppMessageBox(
        parent,
        guiplatform::FormatStringResource(IDS_DEPOTOP_OPTION_SPEC_REFUSED, {wxString(spec)}),
        guiplatform::MB_OK | guiplatform::MB_ICONERROR);
    return true;
}
} // namespace

void CMainFrame::PasteText(const std::wstring& text)
{
    // Which pane is active decides what a bare name means.
    CQxPasteText::ActivePane active = CQxPasteText::kNoPane;
    auto* depot = dynamic_cast<CQxPaneView*>(GetDepotView());
    auto* right = dynamic_cast<CQxPaneView*>(m_pRightPane);
    // The depot pane is asked first. Right-hand pane 0 is the pending one and is told apart from
    // the others.
    if (depot && depot->IsActive())
        active = CQxPasteText::kDepotPane;
    else if (right && right->IsActive())
        active = m_nRightPane == 0 ? CQxPasteText::kPendingPane : CQxPasteText::kOtherPane;
    const CQxPasteText::Decision decision = CQxPasteText::DecideText(text, active);
    // A row selection skips the check because its text goes to the right pane's SelectByName, not
    // to the depot tree.
    if (decision.action != CQxPasteText::kSelectRow && RefuseOptionSpec(this, decision.path))
        return;
    CQxPaneContent* tree = DepotPaneContent();
    switch (decision.action)
    {
    case CQxPasteText::kLocate:
        if (tree) tree->LocateFiles(wxString(decision.path));
        break;
    case CQxPasteText::kExpand:
        if (tree) tree->ExpandToPath(wxString(decision.path));
        break;
    case CQxPasteText::kSelectRow:
        if (right) right->SelectByName(wxString(decision.path));
        break;
    case CQxPasteText::kNothing:
        break;
    }
}

void CMainFrame::PasteFileName(const std::wstring& name)
{
    CQxPaneContent* tree = DepotPaneContent();
    if (!tree || name.empty()) return;
    // The name is brought to its exact case on disk before the decision, so the tree is given the
    // corrected spelling.
    const CQxPasteText::Decision decision = CQxPasteText::DecideFileName(GetExactPathCase(name));
    if (RefuseOptionSpec(this, decision.path)) return;
    if (decision.action == CQxPasteText::kExpand)
        tree->ExpandToPath(wxString(decision.path));
    else if (decision.action == CQxPasteText::kLocate)
        tree->LocateFiles(wxString(decision.path));
}

// Starts a batch that PasteNextProjectItem works through. A non-empty m_PastePaths marks a batch
// as running, here and in SelectDepotPaths, so the two cannot overlap. The checks come before
// BeginLocateBatch, since each begun batch has to be ended by that method's finish step.
void CMainFrame::PasteProjectItems(const std::vector<uint8_t>& block)
{
    CQxPaneContent* tree = DepotPaneContent();
    const std::vector<std::wstring> paths = CQxPasteText::ParseProjectItems(block);
    // A paste whose items are still being expanded to is not mixed with
    // another.
    if (!tree || paths.empty() || !m_PastePaths.empty()) return;
    tree->BeginLocateBatch();
    m_PastePaths = paths;
    m_PasteNext = 0;
    m_bPasteDepotPaths = false;
    PasteNextProjectItem();
}

// Runs the same batch as a project paste, but also lets "//" paths through. False means there is
// no tree or another batch is running; true means the batch was accepted, not that the paths were
// found. missingText is a string resource that receives the number of paths not found and a plural
// ending, or 0 for no message.
bool CMainFrame::SelectDepotPaths(const std::vector<std::wstring>& paths, uint32_t missingText)
{
    CQxPaneContent* tree = DepotPaneContent();
    if (!tree || !m_PastePaths.empty()) return false;
    if (paths.empty()) return true;
    tree->BeginLocateBatch();
    m_PastePaths = paths;
    m_PasteNext = 0;
    m_bPasteDepotPaths = true;
    m_PasteMissingText = missingText;
    PasteNextProjectItem();
    return true;
}

// Advances the batch as far as it can without waiting. When an expansion or a server command is
// still going on, it starts the m_PasteStep timer and returns, keeping its place in m_PasteNext,
// so the event loop stays free.
void CMainFrame::PasteNextProjectItem()
{
    CQxPaneContent* tree = DepotPaneContent();
    CQxAppState* state = GetAppState();
    // Ends the batch on every way out. The count must be taken before the list is cleared: 5 paths
    // with 3 found report 2 missing and the ending "s". Clearing the list lets the next batch
    // start, and clearing the text id keeps its message from appearing after a project paste.
    auto finish = [&]
    {
        const int found = tree ? tree->EndLocateBatch() : 0;
        const int missing = int(m_PastePaths.size()) - found;
        if (m_PasteMissingText && missing > 0 && !m_bClosing)
            AddStatusMessage(
                guiplatform::FormatStringResource(
                    m_PasteMissingText, {wxString::Format("%d", missing), missing == 1 ? "" : "s"})
                    .ToStdWstring(),
                kStatusWarning, false);
        m_PastePaths.clear();
        m_PasteNext = 0;
        m_PasteMissingText = 0;
    };
    if (!tree || m_bClosing)
    {
        finish();
        return;
    }
    // One item after the other: each after the expansion and its server
    // commands have ended.
    if (m_PasteNext > 0 && (tree->IsExpanding() || (state && state->m_ServerState.IsBusy())))
    {
        m_PasteStep.StartOnce(kPasteStepMs);
        return;
    }
    while (m_PasteNext < m_PastePaths.size())
    {
        // The index moves on before the item is handled, so a later call resumes with the next
        // item instead of repeating this one.
        const std::wstring path = m_PastePaths[m_PasteNext++];
        const bool depotPath = m_bPasteDepotPaths && path.rfind(L"//", 0) == 0;
        // Entries of neither accepted kind are passed over. They still count in the list's size,
        // so finish includes them among the missing.
        if (!depotPath && !CQxPasteText::IsLocalAbsolute(path)) continue;
        // A path with wildcards names a set of files, so it goes to LocateFiles rather than
        // ExpandToPath, and it ends the run.
        if (CQxPasteText::IsWildcardPath(path))
        {
            tree->LocateFiles(wxString(path));
            break;
        }
        tree->ExpandToPath(wxString(path));
        // This wait applies to the last item as well. The next call then finds no items left,
        // skips the loop and finishes, so the found count is taken after the last expansion.
        if (tree->IsExpanding() || (state && state->m_ServerState.IsBusy()))
        {
            m_PasteStep.StartOnce(kPasteStepMs);
            return;
        }
    }
    finish();
}

// Starts the history window asked for at startup. If it cannot start, the user gets a message and
// the program is told to exit.
void CMainFrame::OnStartupHistory()
{
    const CQxFrameUtility::HistoryStart start =
        CQxFrameUtility::SplitHistoryPath(m_HistoryPath.ToStdWstring());
    // The history runs on the path as given; a local one is shown under
    // the depot path the server maps it to.
    if (m_pStartupOps->StartHistory(start.path, start.revision, m_nHistoryMaxRevs))
    {
        SetStatusBarText(guiplatform::LoadStringResource(IDS_HISTORY_STARTING));
        return;
    }
    guiplatform::ShowMessageBox(
        this, guiplatform::FormatStringResource(IDS_STARTUP_HISTORY_FAILED, {m_HistoryPath}),
        GetTitle(), guiplatform::MB_OK | guiplatform::MB_ICONERROR);
    // The exit is posted, not processed on the spot, so this handler returns before the frame
    // begins to close.
    wxCommandEvent exit(wxEVT_MENU, ToWx(ID_APP_EXIT));
    wxPostEvent(this, exit);
}
