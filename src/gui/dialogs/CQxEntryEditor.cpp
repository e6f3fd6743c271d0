/*
 * Edits an ordered list of entries with a limited number of slots in a modal dialog. m_List is the
 * working copy and the list box only mirrors it: delete, move and import change m_List, call
 * FillList to rebuild the rows and then Select to set m_nCurrent again. The slots are written when
 * OK calls WriteSlots, so a cancel leaves out that step. Export writes the working copy to a file,
 * and import adds a file's entries as far as free slots allow.
 */
#include "CQxEntryEditor.h"

#include "AtomicFile.h"
#include "CQxAppState.h"
#include "CQxListBox.h"
#include "CQxMenuListFile.h"
#include "CQxToolsFile.h"
#include "CommandIds.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/filedlg.h>

#include <cerrno>
#include <fstream>

using namespace guiplatform;

namespace
{
// Null when there is no application state; the callers then go on with an empty folder or user
// name.
CQxSettings* Settings()
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings : nullptr;
}

std::wstring Text(uint32_t id)
{
    return LoadStringResource(id).ToStdWstring();
}
} // namespace

CQxEntryEditor::CQxEntryEditor(wxWindow* parent, uint32_t templateId, int slots,
                               const FileTexts& texts)
    : m_pParent(parent), m_List(slots), m_TemplateId(templateId), m_Texts(texts)
{
}

int CQxEntryEditor::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CQxEntryEditor::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, m_TemplateId)) return false;
    // The list box is created in code and put in the place the template reserves for it, so the
    // template must be loaded first.
    m_pList = new CQxListBox(this, CommandIds::ToWx(IDC_ENTRY_EDITOR_LIST), wxDefaultPosition,
                             wxDefaultSize, wxLB_SINGLE | wxLB_HSCROLL | wxBORDER_SUNKEN);
    if (!AttachDialogControl(this, "ctl1271", m_pList)) return false;
    const std::pair<uint32_t, std::function<void()>> buttons[] = {
        {IDC_ENTRY_EDITOR_ADD, [this] { OnAdd(); }},
        {IDC_ENTRY_EDITOR_EDIT, [this] { OnEdit(); }},
        {IDC_ENTRY_EDITOR_DELETE, [this] { OnDelete(); }},
        {IDC_ENTRY_EDITOR_UP, [this] { OnUp(); }},
        {IDC_ENTRY_EDITOR_DOWN, [this] { OnDown(); }},
        {IDC_ENTRY_EDITOR_EXPORT, [this] { OnExport(); }},
        {IDC_ENTRY_EDITOR_IMPORT, [this] { OnImport(); }}};
    for (const auto& [id, handler] : buttons)
    {
        wxWindow* button = FindWindow(CommandIds::ToWx(id));
        if (!button) return false;
        // The handler is copied into the lambda because the buttons array is gone once this method
        // returns.
        button->Bind(wxEVT_BUTTON, [h = handler](wxCommandEvent&) { h(); });
    }
    // Keeps m_nCurrent in step with the user's clicks and keys; the button handlers read that
    // member and not the control.
    m_pList->Bind(wxEVT_LISTBOX,
                  [this](wxCommandEvent&)
                  {
                      m_nCurrent = m_pList->GetSelection();
                      UpdateButtons();
                  });
    m_pList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnEdit(); });
    // Takes the place of the default closing, so that OnOK can write the slots first.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    FillList();
    // m_List must hold its entries by now. With none, -1 stands for no current row.
    Select(m_List.Count() > 0 ? 0 : -1);
    Fit();
    // After Fit, so that the fitted size becomes the smallest one the user can drag to.
    SetMinSize(GetSize());
    CentreOnParent();
    return true;
}

void CQxEntryEditor::FillList()
{
    m_pList->Clear();
    const std::wstring suffix = Text(IDS_ENTRY_HEADING_SUFFIX);
    // Row i shows entry i, which lets m_nCurrent index both the list box and m_List.
    for (int i = 0; i < m_List.Count(); ++i)
        m_pList->Append(wxString(m_List.RowText(i, suffix)));
}

void CQxEntryEditor::Select(int index)
{
    // Any index outside the list becomes -1, so callers may pass 0 for an empty list. Setting the
    // selection from code sends no selection event, hence the direct call to UpdateButtons.
    m_nCurrent = index >= 0 && index < m_List.Count() ? index : -1;
    m_pList->SetSelection(m_nCurrent >= 0 ? m_nCurrent : wxNOT_FOUND);
    UpdateButtons();
}

// Only Add is switched here; Delete, Up and Down answer with a bell when they cannot act. The
// focus returns to the list so that the keyboard keeps working on the rows after a button press.
void CQxEntryEditor::UpdateButtons()
{
    if (wxWindow* add = FindWindow(CommandIds::ToWx(IDC_ENTRY_EDITOR_ADD)))
        add->Enable(!m_List.Full());
    m_pList->SetFocus();
}

void CQxEntryEditor::OnDelete()
{
    if (!HasCurrent())
    {
        wxBell();
        return;
    }
    // Remove returns the index to select next, and Select turns it into -1 if it is outside the
    // shortened list.
    const int next = m_List.Remove(m_nCurrent);
    FillList();
    Select(next);
}

void CQxEntryEditor::OnUp()
{
    // The list decides whether the move is possible. On a refusal nothing has changed, so no
    // refill is needed.
    if (!m_List.MoveUp(m_nCurrent))
    {
        wxBell();
        return;
    }
    // The selection follows the moved entry: one at index 3 is now at 2. It is worked out before
    // the refill and applied after it, since Clear drops the selection.
    const int moved = m_nCurrent - 1;
    FillList();
    Select(moved);
}

void CQxEntryEditor::OnDown()
{
    if (!m_List.MoveDown(m_nCurrent))
    {
        wxBell();
        return;
    }
    const int moved = m_nCurrent + 1;
    FillList();
    Select(moved);
}

// Returns an empty path on cancel. A set m_PickFile replaces the file dialog altogether and gets
// the same title and name.
wxString CQxEntryEditor::PickFile(bool save)
{
    const wxString title = LoadStringResource(save ? m_Texts.exportTitle : m_Texts.importTitle);
    const wxString name = LoadStringResource(m_Texts.fileName);
    if (m_PickFile) return m_PickFile(save, title, name);
    CQxSettings* s = Settings();
    wxFileDialog dialog(
        this, title, s ? wxString(s->m_TempFiles.Get()) : wxString(), name,
        LoadStringResource(save ? IDS_TOOLS_EXPORT_FILTER : IDS_TOOLS_IMPORT_FILTER),
        save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

void CQxEntryEditor::OnExport()
{
    const wxString path = PickFile(true);
    if (path.empty()) return;
    CQxSettings* s = Settings();
    const std::wstring user = s ? s->GetUser(false) : std::wstring();
    // Composes from m_List, so the file also holds changes not yet confirmed with OK.
    const std::wstring text = CQxMenuListFile::Compose(
        m_Texts.header, FormatStringResource(m_Texts.userLine, {user}).ToStdWstring(),
        Text(IDS_ENTRY_FILE_HEADING_LINE), Text(IDS_ENTRY_FILE_ENTRY_LINE), m_List.Entries());
    const std::string bytes = CQxToolsFile::EncodeUtf16(text);
    // Binary mode keeps the encoded bytes as they are, with no line end conversion. An existing
    // file is emptied as soon as it is opened.
    std::ofstream out(path.utf8_string(), std::ios::binary | std::ios::trunc);
    // The flush brings out write errors that buffering would hide until after the success message.
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush())
    {
        ShowAppMessageBox(
            this,
            FormatStringResource(IDS_TOOLS_EXPORT_CREATE_FAILED, {path, std::to_wstring(errno)}),
            MB_ICONERROR);
        return;
    }
    out.close();
    AddToStatus(FormatStringResource(m_Texts.exported, {path}).ToStdWstring(), 1);
}

void CQxEntryEditor::OnImport()
{
    const wxString path = PickFile(false);
    if (path.empty()) return;
    std::string bytes;
    if (platform::ReadWholeFile(path.utf8_string(), bytes) != 0)
    {
        ShowAppMessageBox(this, FormatStringResource(IDS_TOOLS_IMPORT_READ_FAILED, {path}),
                          MB_ICONERROR);
        return;
    }
    // The fourth argument is the room left: 10 slots with 7 entries leave 3. The user line goes in
    // unfilled here, while export puts the user name into it.
    const CQxMenuListFile::ImportResult result = CQxMenuListFile::Parse(
        bytes, m_Texts.header, Text(m_Texts.userLine), m_List.Slots() - m_List.Count(),
        [this](const std::wstring& shown)
        {
            return ShowAppMessageBox(this, FormatStringResource(IDS_ENTRY_FILE_NO_HEADING, {shown}),
                                     MB_YESNO | MB_ICONQUESTION) == IDYES;
        });
    // Nothing has been added to m_List at this point, so a declined import leaves it as it was.
    if (result.declined) return;
    for (const std::wstring& line : result.dropped)
        AddToStatus(FormatStringResource(m_Texts.dropped, {line}).ToStdWstring(), 2);
    for (const CQxEntryList::Entry& entry : result.added)
        m_List.Add(entry);
    if (!result.added.empty())
    {
        AddToStatus(
            FormatStringResource(m_Texts.imported, {std::to_wstring(result.added.size()), path})
                .ToStdWstring(),
            1);
        FillList();
        // Keeps the current row, or picks the first one when there was none.
        Select(m_nCurrent >= 0 ? m_nCurrent : 0);
    }
    // Shown last, when the entries that did fit are already in the list.
    if (!result.full.empty())
        ShowAppMessageBox(this, FormatStringResource(m_Texts.full, {result.full}), MB_ICONERROR);
}

// WriteSlots returns the number of failures. The dialog closes with IDOK even when there were
// some, so IDOK alone does not tell the caller that every value was stored.
void CQxEntryEditor::OnOK()
{
    // One message for however many values could not be stored.
    if (WriteSlots() > 0)
        ShowAppMessageBox(this, LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED), MB_ICONERROR);
    EndModal(wxID_OK);
}
