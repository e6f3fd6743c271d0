/*
 * Shows one kind of program association in a list and lets three buttons add, edit and remove
 * entries. The settings store holds the data; m_Rows is a copy of it in list order, so a list
 * index is also an index into m_Rows. Attach must succeed first: it sets the page and list, loads
 * the kind and binds the events. Each button handler works on the store, directly or through a
 * dialog, and then calls FillAssocList to read everything back.
 */
#include "CQxAssocList.h"

#include "CDiffAssocDlg.h"
#include "CEditAssocDlg.h"
#include "CQxAppState.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/listctrl.h>

using namespace guiplatform;

namespace
{
constexpr int kExtensionWidth = 90;
constexpr int kProgramWidth = 300;

wxWindow* Button(wxWindow* page, uint32_t id)
{
    return page ? page->FindWindow(CommandIds::ToWx(id)) : nullptr;
}
} // namespace

bool CQxAssocList::Attach(wxWindow* page, wxListCtrl* list)
{
    CQxAppState* app = GetAppState();
    if (!app || !page || !list) return false;
    m_pPage = page;
    m_pList = list;
    // OnSelchangeAssocList uses these buttons without a null test, so all three must exist before
    // anything is filled or bound.
    for (uint32_t id : {IDC_ASSOC_ADD, IDC_ASSOC_REMOVE, IDC_ASSOC_EDIT})
        if (!Button(page, id)) return false;
    // Columns are added only to a list that has none, so a list that already has its columns does
    // not get them twice.
    if (m_pList->GetColumnCount() == 0)
    {
        m_pList->AppendColumn(LoadStringResource(IDS_ASSOC_COLUMN_EXTENSION), wxLIST_FORMAT_LEFT,
                              kExtensionWidth);
        m_pList->AppendColumn(LoadStringResource(IDS_ASSOC_COLUMN_PROGRAM), wxLIST_FORMAT_LEFT,
                              kProgramWidth);
    }
    // The load has to come before FillAssocList, which reads the store's list of the same kind.
    switch (m_Kind)
    {
    case kEditor:
        app->m_Settings.LoadAssociations();
        break;
    case kDiff:
        app->m_Settings.LoadDiffAssociations();
        break;
    case kMerge:
        app->m_Settings.LoadMergeAssociations();
        break;
    }
    FillAssocList();
    // These handlers capture this and are not unbound here, so this object must live as long as
    // the page and the list can send events.
    page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddAssoc(); }, CommandIds::ToWx(IDC_ASSOC_ADD));
    page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveAssoc(); },
        CommandIds::ToWx(IDC_ASSOC_REMOVE));
    page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnEditAssoc(); }, CommandIds::ToWx(IDC_ASSOC_EDIT));
    // Skip lets the list handle the event itself as well, which focus events in particular need.
    auto changed = [this](wxEvent& event)
    {
        event.Skip();
        // After the list has taken the change (and the focus).
        m_pList->CallAfter([this] { OnSelchangeAssocList(); });
    };
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, changed);
    m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, changed);
    m_pList->Bind(wxEVT_SET_FOCUS, changed);
    OnSelchangeAssocList();
    return true;
}

std::vector<std::wstring> CQxAssocList::Entries() const
{
    CQxAppState* app = GetAppState();
    if (!app) return {};
    switch (m_Kind)
    {
    case kEditor:
        return app->m_Settings.GetAssociationList();
    case kDiff:
        return app->m_Settings.GetDiffAssociationList();
    case kMerge:
        return app->m_Settings.GetMergeAssociationList();
    }
    return {};
}

// The extension is passed as the row shows it, without a dot. False stands for a missing store as
// well as for a failed removal.
bool CQxAssocList::Remove(const std::wstring& extension) const
{
    CQxAppState* app = GetAppState();
    if (!app) return false;
    switch (m_Kind)
    {
    case kEditor:
        return app->m_Settings.RemoveAssociation(extension);
    case kDiff:
        return app->m_Settings.RemoveDiffAssociation(extension);
    case kMerge:
        return app->m_Settings.RemoveMergeAssociation(extension);
    }
    return false;
}

// Rebuilds the list and m_Rows together. The rows must stay in insertion order, since RowText
// looks them up by list index.
void CQxAssocList::FillAssocList()
{
    if (!m_pList) return;
    m_pList->Freeze();
    m_pList->DeleteAllItems();
    m_Rows.clear();
    for (const std::wstring& entry : Entries())
    {
        wxString row = entry;
        const size_t bar = row.find('|');
        // Only the first bar becomes the separator: "txt|/bin/a|b" turns into "txt", a tab and
        // "/bin/a|b". An entry without a bar fills the first column alone, and Edit and Remove
        // pass over it for lack of a tab.
        if (bar != wxString::npos) row[bar] = '\t';
        const long at = m_pList->InsertItem(m_pList->GetItemCount(), row.BeforeFirst('\t'));
        if (bar != wxString::npos) m_pList->SetItem(at, 1, row.AfterFirst('\t'));
        m_Rows.push_back(row);
    }
    m_pList->Thaw();
    // Deleting the items also dropped the selection, so the button states have to be worked out
    // again.
    OnSelchangeAssocList();
}

wxString CQxAssocList::RowText(long row) const
{
    // An index out of range gives an empty text, which has no tab and is therefore ignored by the
    // callers.
    return row >= 0 && size_t(row) < m_Rows.size() ? m_Rows[size_t(row)] : wxString();
}

long CQxAssocList::GetRowCount() const
{
    return long(m_Rows.size());
}

std::vector<long> CQxAssocList::SelectedRows() const
{
    std::vector<long> rows;
    if (!m_pList) return rows;
    for (long row = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_pList->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

void CQxAssocList::OnSelchangeAssocList()
{
    if (!m_pList) return;
    wxWindow* focus = wxWindow::FindFocus();
    // The focus may sit on a child window inside the list control, so descendants count as the
    // list. Losing the focus triggers no update, so a click on Edit or Remove does not disable the
    // button first.
    const bool focused = focus && (focus == m_pList || m_pList->IsDescendant(focus));
    const size_t selected = SelectedRows().size();
    Button(m_pPage, IDC_ASSOC_EDIT)->Enable(focused && selected == 1);
    Button(m_pPage, IDC_ASSOC_REMOVE)->Enable(focused && selected >= 1);
    Button(m_pPage, IDC_ASSOC_ADD)->Enable(true);
}

bool CQxAssocList::RunDialog(const wxString& program, const wxString& extensions, bool edit)
{
    // Takes the base class, so the presets and the result test are written once for both dialog
    // classes.
    auto run = [&](CQxAssocDlg& dialog)
    {
        dialog.m_Program = program;
        dialog.m_Extensions = extensions;
        dialog.m_bEdit = edit;
        return dialog.DoModal() == IDOK;
    };
    wxWindow* owner = m_pPage ? wxGetTopLevelParent(m_pPage) : nullptr;
    if (m_Kind == kEditor)
    {
        CEditAssocDlg dialog(owner);
        return run(dialog);
    }
    // Diff and merge share one dialog class; the flag tells them apart and must be set before the
    // dialog runs.
    CDiffAssocDlg dialog(owner);
    dialog.m_bMerge = m_Kind == kMerge;
    return run(dialog);
}

void CQxAssocList::OnAddAssoc()
{
    RunDialog(wxString(), wxString(), false);
    // Also after a cancel: a failed store may have kept some of them.
    FillAssocList();
}

void CQxAssocList::OnEditAssoc()
{
    const std::vector<long> rows = SelectedRows();
    if (rows.size() != 1) return;
    const wxString row = RowText(rows.front());
    if (row.find('\t') == wxString::npos) return;
    // Rows hold the extension without its dot, but the dialog's check demands one: "txt" is handed
    // over as ".txt".
    RunDialog(row.AfterFirst('\t'), "." + row.BeforeFirst('\t'), true);
    FillAssocList();
}

void CQxAssocList::OnRemoveAssoc()
{
    bool failed = false;
    // The list and m_Rows stay untouched during the loop, so the row numbers remain valid while
    // entries leave the store. A failure does not stop the rest.
    for (long row : SelectedRows())
    {
        const wxString text = RowText(row);
        if (text.find('\t') == wxString::npos) continue;
        if (!Remove(text.BeforeFirst('\t').ToStdWstring())) failed = true;
    }
    // Refilled before the message, so the rows behind it already show what the store still holds.
    FillAssocList();
    if (failed)
        ShowAppMessageBox(m_pPage, LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED),
                          MB_OK | MB_ICONERROR);
}
