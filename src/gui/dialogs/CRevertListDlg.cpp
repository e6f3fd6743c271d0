/*
 * Shows a copy of the caller's file list and lets the user thin it out before confirming. Setup
 * turns the paths into sorted rows, selection events switch the Remove button, and Remove deletes
 * rows from the list box alone. The caller's vector changes only in OnOK, and only if a removal
 * set m_bListChanged, so a cancel leaves it untouched. Both ways out save the window's place
 * first.
 */
#include "CRevertListDlg.h"

#include "CQxListBox.h"
#include "CQxPlacedDialog.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"

using namespace guiplatform;

CRevertListDlg::CRevertListDlg(wxWindow* parent) : m_pParent(parent) {}

CRevertListDlg::~CRevertListDlg() = default;

int CRevertListDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CRevertListDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, IDD_REVERT_LIST)) return false;
    m_pList =
        new CQxListBox(this, CommandIds::ToWx(IDC_REVERT_LIST_FILES), wxDefaultPosition,
                       wxDefaultSize, wxLB_SORT | wxLB_EXTENDED | wxLB_HSCROLL | wxBORDER_SUNKEN);
    if (!AttachDialogControl(this, "ctl1047", m_pList)) return false;
    wxWindow* remove = FindWindow(CommandIds::ToWx(IDC_REVERT_LIST_REMOVE));
    if (!remove) return false;
    // Servers that revert plain paths are shown no revision parts.
    const bool cut = QxServerLevel() >= kLevelRevertUnchanged;
    // In one insert: row by row costs the square of the rows.
    wxArrayString rows;
    if (m_pFiles)
        for (const std::wstring& file : *m_pFiles)
        {
            // The last '#' starts the revision part: with cut set, "//depot/a.c#3" shows as
            // "//depot/a.c". Without a '#', or without cut, npos makes substr keep the whole path.
            const size_t hash = cut ? file.rfind(L'#') : std::wstring::npos;
            rows.Add(wxString(file.substr(0, hash)));
        }
    m_pList->AppendRows(rows);
    remove->Disable();
    m_pList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateRemove(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    Fit();
    // Taken before the placement is restored, so the minimum is the fitted size and not a
    // remembered one.
    SetMinSize(GetSize());
    CentreOnParent();
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), L"RevertListDlg");
    m_Placement.Restore();
    return true;
}

void CRevertListDlg::UpdateRemove()
{
    wxArrayInt rows;
    if (wxWindow* remove = FindWindow(CommandIds::ToWx(IDC_REVERT_LIST_REMOVE)))
        remove->Enable(m_pList->GetSelections(rows) > 0);
}

void CRevertListDlg::OnRemove()
{
    wxArrayInt rows;
    m_pList->GetSelections(rows);
    // Highest row first, since each deletion moves up the rows below it: with rows 1 and 3 picked,
    // 3 goes first and 1 still names the picked row.
    rows.Sort([](int* a, int* b) { return *b - *a; });
    for (int row : rows)
    {
        m_pList->DeleteString(row);
        m_bListChanged = true;
    }
    // The shown list moves its selection to the row after a removed one;
    // nothing the user did not pick is left chosen for the next Remove.
    m_pList->SetSelection(wxNOT_FOUND);
    // Changing the selection from code raises no list box event, so the button has to be updated
    // by hand.
    UpdateRemove();
}

void CRevertListDlg::OnOK()
{
    m_Placement.Save();
    if (m_bListChanged && m_pFiles)
    {
        // Rebuilt from the rows, so after a removal the caller gets the paths in sorted order and
        // as shown, without the revision parts that setup cut off.
        m_pFiles->clear();
        for (unsigned i = 0; i < m_pList->GetCount(); ++i)
            m_pFiles->push_back(m_pList->GetString(i).ToStdWstring());
    }
    EndModal(wxID_OK);
}

void CRevertListDlg::OnCancel()
{
    m_Placement.Save();
    EndModal(wxID_CANCEL);
}
