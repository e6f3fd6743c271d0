/*
 * Runs a modeless find dialog whose one state code, m_ResultCode, serves two purposes. While the
 * dialog is open, the focus and edit handlers store in it which box was used last. The button
 * handlers read that and replace it with the result the owner is to act on. Init must come before
 * CreateModeless, which builds the controls, fills them through OnInitDialog and shows the window.
 * Search, filter and cancel end by posting a message that carries the dialog's own pointer and
 * then hiding it.
 */
#include "CFindFilesDlg.h"

#include "CDepotTreeCtrl.h"
#include "CQxAppState.h"
#include "CQxListBox.h"
#include "CQxPlacedDialog.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxClipboard.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

using guiplatform::CommandIds::ToWx;

CFindFilesDlg::CFindFilesDlg(CDepotTreeCtrl* owner) : m_pOwnerWnd(owner), m_pOwnerTree(owner)
{
    // Without an application state the member's default, true, stands.
    if (CQxAppState* app = GetAppState())
        m_bCloseAfterFind = app->m_Settings.m_CloseAfterFind.load() != 0;
}

// Defined here because the unique_ptr member needs the complete CQxPlacedDialog, which the header
// only declares.
CFindFilesDlg::~CFindFilesDlg() = default;

// Only stores its arguments. The found list is not copied: OnInitDialog reads and rewrites the
// caller's vector, so it must live until then.
void CFindFilesDlg::Init(const wxString& spec, std::vector<std::wstring>* foundList,
                         CDepotTreeCtrl* tree, bool focusSpec)
{
    m_Spec = spec;
    m_pFoundList = foundList;
    m_pOwnerTree = tree;
    m_bFocusSpec = focusSpec;
}

bool CFindFilesDlg::CreateModeless(wxWindow* parent)
{
    if (!guiplatform::LoadDialogResource(this, parent, IDD_FIND_FILES)) return false;
    // The template holds the list's place; GTK's list does not survive
    // being moved into the placeholder, so it takes the placeholder's
    // place in the sizer instead.
    wxWindow* holder = FindWindow("ctl1126_container");
    if (!holder || !GetSizer()) return false;
    auto* list = new CQxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(420, 200),
                                wxLB_SINGLE | wxLB_HSCROLL);
    // Until the swap succeeds the list is in no sizer, so the failure path destroys it here. The
    // placeholder goes only after its place has been taken.
    if (!GetSizer()->Replace(holder, list, true))
    {
        list->Destroy();
        return false;
    }
    holder->Destroy();
    list->SetId(ToWx(IDC_FIND_FILES_LIST));
    m_pList = list;
    m_pSpecBox = dynamic_cast<wxComboBox*>(FindWindow(ToWx(IDC_FIND_FILES_SPEC)));
    m_pCloseBox = dynamic_cast<wxCheckBox*>(FindWindow(ToWx(IDC_FIND_FILES_CLOSE_AFTER)));
    if (!m_pSpecBox || !m_pCloseBox) return false;

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFilter(); }, ToWx(IDC_FIND_FILES_FILTER));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); }, ToWx(IDC_FIND_FILES_COPY));
    // The event is not skipped, so the default close handling does not run: the window is hidden
    // and the owner learns of the cancel.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& e) { m_bMinimized = e.IsIconized(); });
    // The box used last decides what Find and Filter do.
    auto spec = [this](wxEvent& e)
    {
        m_ResultCode = kFocusSpec;
        e.Skip();
    };
    auto listed = [this](wxEvent& e)
    {
        m_ResultCode = kFocusList;
        e.Skip();
    };
    m_pSpecBox->Bind(wxEVT_SET_FOCUS, spec);
    m_pSpecBox->Bind(wxEVT_TEXT, spec);
    m_pSpecBox->Bind(wxEVT_COMBOBOX, spec);
    m_pList->Bind(wxEVT_SET_FOCUS, listed);
    m_pList->Bind(wxEVT_LISTBOX, listed);
    m_pList->Bind(wxEVT_LISTBOX_DCLICK,
                  [this](wxCommandEvent&)
                  {
                      // Set before OnOK, which would otherwise search again if the spec box were
                      // still the one recorded.
                      m_ResultCode = kFocusList;
                      OnOK();
                  });
    SetEscapeId(wxID_CANCEL);
    // The placement works through this adapter and OnInitDialog restores it, so both must be set
    // up first.
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), L"FindFilesDlg");
    OnInitDialog();
    Show();
    if (m_bFocusSpec)
    {
        m_pSpecBox->SetFocus();
        m_pSpecBox->SetInsertionPointEnd();
    }
    else
        m_pList->SetFocus();
    return true;
}

void CFindFilesDlg::OnInitDialog()
{
    if (IQxPaneHost* host = QxPaneHost()) host->AddModelessWindow(this);
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Layout();
    m_InitialSize = GetSize();
    // Never smaller than it opened.
    SetMinSize(m_InitialSize);

    m_pSpecBox->Clear();
    CQxAppState* app = GetAppState();
    // A given spec takes the first row, so one recent text fewer is read and the rows never exceed
    // kRecentFindStrs. A recent text equal to the spec is skipped.
    const int recent =
        m_Spec.empty() ? CQxSettings::kRecentFindStrs : CQxSettings::kRecentFindStrs - 1;
    if (!m_Spec.empty()) m_pSpecBox->Append(m_Spec);
    for (int i = 0; app && i < recent; ++i)
    {
        const wxString text = app->m_Settings.GetRecentFindStr(i);
        if (!text.empty() && text != m_Spec) m_pSpecBox->Append(text);
    }
    // ChangeValue sends no text event, unlike SetValue.
    m_pSpecBox->ChangeValue(m_Spec);
    m_pCloseBox->SetValue(m_bCloseAfterFind);

    m_pList->ResetContent();
    if (m_pFoundList)
    {
        for (const std::wstring& line : *m_pFoundList)
            m_pList->AddString(line);
        // The owner's list in the list's order: a later filter reads it.
        m_pFoundList->clear();
        for (unsigned i = 0; i < m_pList->GetCount(); ++i)
            m_pFoundList->push_back(m_pList->GetString(i).ToStdWstring());
    }
    m_Placement.Restore();
    // Set after the boxes are filled, so that no event raised by the filling decides which box
    // counts as used last.
    m_ResultCode = m_bFocusSpec ? kFocusSpec : kFocusList;
    m_bReady = true;
}

// Writes the setting only when it differs from the box. Cancel and Filter do not come here, so a
// changed tick is kept only by Find.
void CFindFilesDlg::SaveCloseAfterFind()
{
    m_bCloseAfterFind = m_pCloseBox->GetValue();
    CQxAppState* app = GetAppState();
    if (app && (app->m_Settings.m_CloseAfterFind.load() != 0) != m_bCloseAfterFind)
        app->m_Settings.SetCloseAfterFind(m_bCloseAfterFind ? 1 : 0);
}

// Turns the box's text into a depot spec, stores it in m_Spec, shows it in the box and adds it to
// the recent texts. On false, m_Spec and the box are unchanged.
bool CFindFilesDlg::BuildSpec()
{
    const int chosen = m_pSpecBox->GetSelection();
    wxString text = chosen != wxNOT_FOUND && m_pSpecBox->GetValue() == m_pSpecBox->GetString(chosen)
                        ? m_pSpecBox->GetString(chosen)
                        : m_pSpecBox->GetValue();
    text.Trim(true).Trim(false);
    if (text.empty())
    {
        wxBell();
        return false;
    }
    // A bare name is looked for anywhere in the client's view.
    if (text.find_first_of("/\\") == wxString::npos)
    {
        CQxAppState* app = GetAppState();
        const wxString client = app ? wxString(app->m_Settings.GetClient()) : wxString();
        text = "//" + client + "/..." + text + "...";
    }
    // A leading star would double the wildcard just added. With client "ws", "*.c" becomes
    // "//ws/...*.c..." and then "//ws/....c...".
    text.Replace("...*", "...");
    m_Spec = text;
    m_pSpecBox->ChangeValue(m_Spec);
    if (CQxAppState* app = GetAppState()) app->m_Settings.AddRecentFindStr(m_Spec.ToStdWstring());
    return true;
}

// The message goes to m_pOwnerWnd, while a filter is applied to m_pOwnerTree; Init can make the
// two differ.
void CFindFilesDlg::Report()
{
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (bus && m_pOwnerWnd)
        bus->Post(m_pOwnerWnd->GetBusTarget(), WM_FIND_FILES_RESULT, 0, intptr_t(this));
}

void CFindFilesDlg::OnOK()
{
    m_Placement.Save();
    SaveCloseAfterFind();
    if (m_ResultCode == kFocusSpec)
    {
        // An empty spec leaves the code at kFocusSpec and the dialog open, so the user can type
        // and press again.
        if (!BuildSpec()) return;
        m_ResultCode = kResultSearch;
    }
    else
    {
        // This has the same value as kFocusList, 2, so a dialog that stays open after showing a
        // file still counts the list as the box used last.
        m_ResultCode = kResultShowFile;
        const int line = m_pList->GetSelection();
        // The revision is cut off: "//depot/a.c#3" gives "//depot/a.c". With no row selected the
        // file is empty and the report is still sent.
        m_SelectedFile =
            line == wxNOT_FOUND ? wxString() : m_pList->GetString(unsigned(line)).BeforeFirst('#');
    }
    Report();
    // A search hides the dialog whatever the tick box says; only showing a file can leave it open.
    if (m_bCloseAfterFind || m_ResultCode != kResultShowFile) Hide();
}

void CFindFilesDlg::OnFilter()
{
    m_Placement.Save();
    // The code is worked out afresh each time: a press that beeps leaves
    // the dialog as it was.
    const int code = (m_ResultCode == kFocusSpec ? kFocusSpec : kFocusList) + 2;
    if (code == kResultFilterBySpec)
    {
        if (!BuildSpec()) return;
    }
    else
    {
        std::vector<std::wstring> lines;
        for (unsigned i = 0; i < m_pList->GetCount(); ++i)
            lines.push_back(m_pList->GetString(i).ToStdWstring());
        // No list, no filter: the one in force stays.
        if (lines.empty())
        {
            wxBell();
            return;
        }
        // The whole list is handed over, not just the selected row, and before the report, so the
        // filter is in place when the owner hears of it.
        if (m_pOwnerTree) m_pOwnerTree->UseAsFilter(lines, CDepotTreeCtrl::kFilterFound);
    }
    m_ResultCode = code;
    Report();
    Hide();
}

void CFindFilesDlg::OnCopy()
{
    // Copies the whole spec text, selected to show what was taken, or else the selected list row
    // in full, revision included. The dialog stays open and m_ResultCode is not turned into a
    // result.
    if (m_ResultCode == kFocusSpec)
    {
        m_pSpecBox->SelectAll();
        guiplatform::CopyTextToClipboard(m_pSpecBox->GetValue());
        m_pSpecBox->SetFocus();
        return;
    }
    const int line = m_pList->GetSelection();
    if (line == wxNOT_FOUND)
        wxBell();
    else
        guiplatform::CopyTextToClipboard(m_pList->GetString(unsigned(line)));
    m_pList->SetFocus();
}

void CFindFilesDlg::OnCancel()
{
    m_ResultCode = kResultCancel;
    Report();
    Hide();
}
