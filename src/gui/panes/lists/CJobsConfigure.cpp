#include "CJobsConfigure.h"

#include "CQxListBox.h"
#include "CWordTokenizer.h"
#include "CommandIds.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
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

CJobsConfigure::CJobsConfigure(wxWindow* parent)
    : wxDialog(parent, ToWx(IDD_JOB_COLUMNS), LoadStringResource(IDS_JOB_COLUMNS_TITLE),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    Build();
}

void CJobsConfigure::Build()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, LoadStringResource(IDS_JOB_COLUMNS_SHOWN)));
    m_pColumns = new CQxListBox(this, ToWx(IDC_JOB_COLUMNS_SHOWN), wxDefaultPosition,
                                wxSize(180, 240), wxLB_SINGLE | wxLB_HSCROLL);
    left->Add(m_pColumns, 1, wxEXPAND | wxTOP, 4);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto button = [&](uint32_t id, uint32_t text)
    {
        auto* b = new wxButton(this, ToWx(id), LoadStringResource(text));
        buttons->Add(b, 0, wxEXPAND | wxBOTTOM, 6);
        return b;
    };
    buttons->AddSpacer(20);
    m_pAdd = button(IDC_JOB_COLUMNS_ADD, IDS_JOB_COLUMNS_ADD);
    m_pRemove = button(IDC_JOB_COLUMNS_REMOVE, IDS_JOB_COLUMNS_REMOVE);
    m_pUp = button(IDC_JOB_COLUMNS_UP, IDS_JOB_COLUMNS_UP);
    m_pDown = button(IDC_JOB_COLUMNS_DOWN, IDS_JOB_COLUMNS_DOWN);
    wxButton* defaults = button(IDC_JOB_COLUMNS_DEFAULTS, IDS_JOB_COLUMNS_DEFAULTS);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, LoadStringResource(IDS_JOB_COLUMNS_FIELDS)));
    m_pFields = new CQxListBox(this, ToWx(IDC_JOB_COLUMNS_FIELDS), wxDefaultPosition,
                               wxSize(180, 240), wxLB_SINGLE | wxLB_HSCROLL);
    right->Add(m_pFields, 1, wxEXPAND | wxTOP, 4);
    lists->Add(left, 1, wxEXPAND | wxALL, 8);
    lists->Add(buttons, 0, wxTOP | wxBOTTOM, 8);
    lists->Add(right, 1, wxEXPAND | wxALL, 8);
    top->Add(lists, 1, wxEXPAND);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Add(); });
    m_pRemove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Remove(); });
    m_pUp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveUp(); });
    m_pDown->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveDown(); });
    defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kDefaults); });
    m_pFields->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Add(); });
    m_pColumns->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(true); });
    m_pFields->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(false); });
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
}

void CJobsConfigure::Fill()
{
    m_pColumns->ResetContent();
    m_pFields->ResetContent();
    for (const std::wstring& w : Words(m_ColumnsText))
        m_pColumns->AddString(w);
    for (const std::wstring& w : Words(m_FieldsText))
        if (m_pColumns->FindString(w, true) == wxNOT_FOUND) m_pFields->AddString(w);
    if (m_pFields->GetCount() > 0) m_pFields->SetSelection(0);
    UpdateButtons(false);
}

int CJobsConfigure::DoModal()
{
    Fill();
    const int result = ShowModal();
    if (result == wxID_OK) return kOk;
    return result == kDefaults ? kDefaults : kCancel;
}

void CJobsConfigure::UpdateButtons(bool columnsActive)
{
    const int s = m_pColumns->GetSelection();
    const int count = int(m_pColumns->GetCount());
    if (columnsActive)
    {
        m_pAdd->Enable(false);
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
    if (s == wxNOT_FOUND || m_pColumns->GetCount() >= kMaxColumns) return;
    const wxString field = m_pFields->GetString(unsigned(s));
    m_pFields->DeleteString(s);
    m_pColumns->SetSelection(m_pColumns->AddString(field));
    m_pColumns->SetFocus();
    UpdateButtons(true);
}

void CJobsConfigure::Remove()
{
    const int s = m_pColumns->GetSelection();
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
    m_pColumns->InsertString(s + 1, column);
    m_pColumns->SetSelection(s + 1);
    UpdateButtons(true);
}

void CJobsConfigure::TakeColumns()
{
    m_ColumnsText.clear();
    for (unsigned i = 0; i < m_pColumns->GetCount(); ++i)
        m_ColumnsText += m_pColumns->GetString(i).ToStdWstring() + L" ";
}

void CJobsConfigure::OnOk(wxCommandEvent&)
{
    TakeColumns();
    EndModal(wxID_OK);
}
