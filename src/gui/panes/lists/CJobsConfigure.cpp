/*
 * Lets the user choose and order the job columns by moving names between two lists, the shown
 * columns and the remaining fields. The constructor builds the controls, and DoModal fills them
 * from m_ColumnsText and m_FieldsText, which must be set before it; OK writes the new order back
 * to m_ColumnsText. The first column is fixed: it can be neither removed nor moved. Separately, a
 * describe command can be started whose reply arrives as a bus message and opens a modeless window
 * with the fields' descriptions.
 */
#include "CJobsConfigure.h"

#include "CCmd_Describe.h"
#include "CJobFilter.h"
#include "CQxListBox.h"
#include "CSpecDescDlg.h"
#include "CWordTokenizer.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/gdicmn.h>
#include <wx/sizer.h>

#include <algorithm>
#include <memory>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

namespace
{
// The name of the new job whose form carries the fields' comments.
constexpr const wchar_t* kNewJobName = L"0";
constexpr const wchar_t* kFieldsLayout = L"JobSpecInfo";

// Splits the text up to the first empty token, so an empty text gives no words.
std::vector<std::wstring> Words(const std::wstring& text)
{
    CWordTokenizer words;
    words.SetText(text);
    std::vector<std::wstring> out;
    for (std::wstring w = words.GetNextToken(); !w.empty(); w = words.GetNextToken())
        out.push_back(w);
    return out;
}
} // namespace

// A constructor cannot return a failure, so the result is kept in m_bLoaded, which Fill and
// DoModal test before they touch any control.
CJobsConfigure::CJobsConfigure(wxWindow* parent)
{
    m_bLoaded = Build(parent);
}

CJobsConfigure::~CJobsConfigure()
{
    CloseDescribeWindow();
}

bool CJobsConfigure::Build(wxWindow* parent)
{
    if (!LoadDialogResource(this, parent, IDD_JOB_COLUMNS)) return false;
    // Made inside the template's holders, so that GTK never moves them.
    wxWindow* shown = FindWindowByName("ctl1332_container", this);
    wxWindow* fields = FindWindowByName("ctl1333_container", this);
    if (!shown || !fields) return false;
    m_pColumns = new CQxListBox(shown, ToWx(IDC_JOB_COLUMNS_SHOWN), wxDefaultPosition,
                                wxDefaultSize, wxLB_SINGLE | wxLB_HSCROLL | wxBORDER_SUNKEN);
    m_pFields = new CQxListBox(fields, ToWx(IDC_JOB_COLUMNS_FIELDS), wxDefaultPosition,
                               wxDefaultSize, wxLB_SINGLE | wxLB_HSCROLL | wxBORDER_SUNKEN);
    for (wxWindow* list : {static_cast<wxWindow*>(m_pColumns), static_cast<wxWindow*>(m_pFields)})
    {
        // Each list is the only item in its holder's sizer and so grows with the dialog.
        auto* fill = new wxBoxSizer(wxVERTICAL);
        fill->Add(list, 1, wxEXPAND);
        list->GetParent()->SetSizer(fill);
    }
    m_pAdd = dynamic_cast<wxButton*>(FindWindow(ToWx(IDC_JOB_COLUMNS_ADD)));
    m_pRemove = dynamic_cast<wxButton*>(FindWindow(ToWx(IDC_JOB_COLUMNS_REMOVE)));
    m_pUp = dynamic_cast<wxButton*>(FindWindow(ToWx(IDC_JOB_COLUMNS_UP)));
    m_pDown = dynamic_cast<wxButton*>(FindWindow(ToWx(IDC_JOB_COLUMNS_DOWN)));
    if (!m_pAdd || !m_pRemove || !m_pUp || !m_pDown) return false;
    // Done once both lists are in place, so that the fitted size, which becomes the minimum,
    // allows for them.
    Fit();
    SetMinSize(GetSize());

    m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Add(); });
    m_pRemove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Remove(); });
    m_pUp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveUp(); });
    m_pDown->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveDown(); });
    // Ends without TakeColumns, so m_ColumnsText keeps its old value and the caller acts on
    // kDefaults alone.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kDefaults); },
        ToWx(IDC_JOB_COLUMNS_DEFAULTS));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ShowFieldDescriptions(); },
        ToWx(IDC_JOB_COLUMNS_FIELD_DESCRIPTIONS));
    m_pFields->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Add(); });
    m_pColumns->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(true); });
    m_pFields->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(false); });
    // Entering one list clears the selection in the other, so at most one side is active and the
    // buttons follow it. Skip is needed for the control's own focus handling.
    m_pColumns->Bind(wxEVT_SET_FOCUS,
                     [this](wxFocusEvent& e)
                     {
                         e.Skip();
                         m_pFields->SetSelection(wxNOT_FOUND);
                         UpdateButtons(true);
                     });
    m_pFields->Bind(wxEVT_SET_FOCUS,
                    [this](wxFocusEvent& e)
                    {
                        e.Skip();
                        m_pColumns->SetSelection(wxNOT_FOUND);
                        UpdateButtons(false);
                    });
    Bind(wxEVT_BUTTON, &CJobsConfigure::OnOk, this, wxID_OK);
    Bind(wxEVT_QX_MESSAGE, &CJobsConfigure::OnMessage, this);
    return true;
}

bool CJobsConfigure::ShowFieldDescriptions()
{
    // A new job's form: its leading comments describe the jobspec's fields.
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(WindowTarget::Attach(this), true, false, 0);
    // If Run fails, the command is still owned here and is deleted on return. If it starts,
    // ownership must be given up, because the command comes back with WM_DESCRIBE_DONE.
    const bool started = command->Run(CCmd_Describe::kJob, kNewJobName);
    if (started)
    {
        command.release(); // the reply hands it back
        if (IQxWindowHost* host = IQxWindowHost::Get())
            host->SetStatusBarText(LoadStringResource(IDS_LIST_DESCRIBING));
    }
    m_pFields->SetFocus();
    return started;
}

void CJobsConfigure::OnMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_DESCRIBE_DONE:
    {
        // Ownership returns here, so the command is deleted at the end of this case whether it
        // succeeded or not.
        std::unique_ptr<CQxCommand> command = event.TakePayload<CQxCommand>();
        auto* describe = dynamic_cast<CCmd_Describe*>(command.get());
        if (IQxWindowHost* host = IQxWindowHost::Get()) host->SetStatusBarText(wxString());
        if (describe && !command->GetError())
        {
            // Closes the previous description first, so that asking again replaces the window
            // instead of adding a second one.
            CloseDescribeWindow();
            auto* window = new CSpecDescDlg(this);
            window->m_bModeless = true;
            window->m_ServerKey = command->GetServerKey();
            window->SetDescription(CJobFilter::CommentBlock(describe->GetDescription()), false);
            window->m_Caption = LoadStringResource(IDS_FORM_FIELD_DESCRIPTIONS_CAPTION);
            window->m_PlacementName = kFieldsLayout;
            if (window->Create(this))
            {
                // Below this dialog, as wide and tall as the screen allows.
                const wxRect own = GetScreenRect();
                const wxRect screen = wxGetClientDisplayRect();
                // The window overlaps this dialog's lower edge by 10 pixels. If that edge is at
                // 500 and the screen ends at 1079, it starts at 490 and is 589 high. Near the
                // bottom of the screen the height stays at least 150, even if part of it falls
                // outside.
                const int top = own.GetBottom() - 10;
                window->SetSize(own.GetLeft(), top,
                                std::max(200, screen.GetRight() - own.GetLeft()),
                                std::max(150, screen.GetBottom() - top));
                m_pDescribe = window;
            }
            else
                window->DestroyWindow();
        }
        if (m_pFields) m_pFields->SetFocus();
        event.SetResult(0);
        break;
    }
    case WM_BROWSE_DIALOG_DONE:
    {
        auto* window = reinterpret_cast<CSpecDescDlg*>(event.GetLParam());
        // The pointer is dropped before the window is destroyed, so that CloseDescribeWindow does
        // not destroy it a second time.
        if (window == m_pDescribe) m_pDescribe = nullptr;
        if (window) window->DestroyWindow();
        event.SetResult(1);
        break;
    }
    default:
        event.Skip();
        break;
    }
}

void CJobsConfigure::CloseDescribeWindow()
{
    // The pointer is cleared afterwards, so a further call does nothing.
    if (m_pDescribe) m_pDescribe->DestroyWindow();
    m_pDescribe = nullptr;
}

void CJobsConfigure::Fill()
{
    if (!m_bLoaded) return;
    m_pColumns->ResetContent();
    m_pFields->ResetContent();
    // The columns go in first, because the second loop leaves out each field it already finds
    // among them. The search asks for matching case, so a field that differs only in case is still
    // offered.
    for (const std::wstring& w : Words(m_ColumnsText))
        m_pColumns->AddString(w);
    for (const std::wstring& w : Words(m_FieldsText))
        if (m_pColumns->FindString(w, true) == wxNOT_FOUND) m_pFields->AddString(w);
    // Selecting a field at the start lets Add be used at once, provided the columns are not at
    // their limit.
    if (m_pFields->GetCount() > 0) m_pFields->SetSelection(0);
    UpdateButtons(false);
}

int CJobsConfigure::DoModal()
{
    if (!m_bLoaded) return kCancel;
    // The lists are filled anew on each run, so moves from a cancelled run are forgotten.
    Fill();
    const int result = ShowModal();
    if (result == wxID_OK) return kOk;
    return result == kDefaults ? kDefaults : kCancel;
}

// Sets all four buttons for the list that is active. No selection is -1 and fails each of the
// tests.
void CJobsConfigure::UpdateButtons(bool columnsActive)
{
    const int s = m_pColumns->GetSelection();
    const int count = int(m_pColumns->GetCount());
    if (columnsActive)
    {
        m_pAdd->Enable(false);
        // Row 0 is fixed, and row 1 cannot go up because it would take that place. With four
        // columns, row 0 allows nothing, row 1 Remove and Down, row 2 all three, and row 3 Remove
        // and Up.
        m_pRemove->Enable(s > 0);
        m_pUp->Enable(s > 1);
        m_pDown->Enable(s > 0 && s != count - 1);
        return;
    }
    m_pRemove->Enable(false);
    m_pUp->Enable(false);
    m_pDown->Enable(false);
    m_pAdd->Enable(unsigned(count) < kMaxColumns && m_pFields->GetCount() > 0 &&
                   m_pFields->GetSelection() != wxNOT_FOUND);
}

void CJobsConfigure::Add()
{
    const int s = m_pFields->GetSelection();
    // The limits are tested again here because a double click on a field also gets here, whatever
    // state the Add button is in.
    if (s == wxNOT_FOUND || m_pColumns->GetCount() >= kMaxColumns) return;
    const wxString field = m_pFields->GetString(unsigned(s));
    m_pFields->DeleteString(s);
    // The moved name stays selected in its new list, so it can be moved up at once or taken back
    // with Remove.
    m_pColumns->SetSelection(m_pColumns->AddString(field));
    m_pColumns->SetFocus();
    UpdateButtons(true);
}

void CJobsConfigure::Remove()
{
    const int s = m_pColumns->GetSelection();
    // Covers both no selection and the fixed first column.
    if (s <= 0) return;
    const wxString column = m_pColumns->GetString(unsigned(s));
    m_pColumns->DeleteString(s);
    m_pFields->SetSelection(m_pFields->AddString(column));
    m_pFields->SetFocus();
    UpdateButtons(false);
}

void CJobsConfigure::MoveUp()
{
    const int s = m_pColumns->GetSelection();
    if (s <= 1) return;
    const wxString column = m_pColumns->GetString(unsigned(s));
    // Takes the name out and puts it in one place higher: in A B C D with C selected (s = 2), the
    // list becomes A B D and then A C B D, with row 1 selected.
    m_pColumns->DeleteString(s);
    m_pColumns->InsertString(s - 1, column);
    m_pColumns->SetSelection(s - 1);
    UpdateButtons(true);
}

void CJobsConfigure::MoveDown()
{
    const int s = m_pColumns->GetSelection();
    if (s <= 0 || s + 1 >= int(m_pColumns->GetCount())) return;
    const wxString column = m_pColumns->GetString(unsigned(s));
    m_pColumns->DeleteString(s);
    // After the removal the next name has slid into row s, so s + 1 is the place behind it. In A B
    // C D with B selected (s = 1), the list becomes A C D and then A C B D.
    m_pColumns->InsertString(s + 1, column);
    m_pColumns->SetSelection(s + 1);
    UpdateButtons(true);
}

void CJobsConfigure::TakeColumns()
{
    // The list order becomes the column order. Each name is followed by a blank, which Words
    // splits on again at the next Fill.
    m_ColumnsText.clear();
    for (unsigned i = 0; i < m_pColumns->GetCount(); ++i)
        m_ColumnsText += m_pColumns->GetString(i).ToStdWstring() + L" ";
}

void CJobsConfigure::OnOk(wxCommandEvent&)
{
    // The names are read before the dialog ends, so the caller finds the new m_ColumnsText as soon
    // as DoModal returns kOk.
    TakeColumns();
    EndModal(wxID_OK);
}
