/*
 * Edits the list of tools and submenu headings, and serves as both the list dialog and the form
 * for one entry, chosen by m_bSingleEntry. m_Slots holds the full entries and m_List the matching
 * rows, so each add, move or removal has to change both at the same index. Data goes from slot to
 * m_Entry to controls in ShowCurrentEntry and back in StoreCurrentEntry, so handlers store before
 * they change or reload a slot. Add and Edit run a second CToolsDlg as the form and take its entry
 * back. The settings are written only when the list is confirmed with OK.
 */
#include "CToolsDlg.h"

#include "CQxAppState.h"
#include "CQxListBox.h"
#include "CommandIds.h"
#include "QxFolderPicker.h"
#include "QxMessageBox.h"
#include "QxProgramBrowse.h"
#include "QxResourceIds.h"
#include "QxToolSlots.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <utility>

using namespace guiplatform;

namespace
{
// The controls of the list and its buttons, shown in list mode only.
const uint32_t kListControls[] = {IDC_TOOLS_EDITOR_LIST, IDC_TOOLS_EDITOR_ADD,
                                  IDC_TOOLS_EDITOR_EDIT, IDC_TOOLS_EDITOR_REMOVE,
                                  IDC_TOOLS_EDITOR_UP,   IDC_TOOLS_EDITOR_DOWN};
// The name and kind, shown in the single-entry form only.
const uint32_t kFormControls[] = {IDC_TOOLS_EDITOR_NAME, IDC_TOOLS_EDITOR_KIND_TOOL,
                                  IDC_TOOLS_EDITOR_KIND_SUBMENU, IDC_TOOLS_EDITOR_NAME_LABEL,
                                  IDC_TOOLS_EDITOR_KIND_LABEL};
// The order has to match the arrays of string pointers in WriteControls and ReadControls, which
// pair with these ids by index.
const uint32_t kTexts[] = {IDC_TOOLS_EDITOR_COMMAND, IDC_TOOLS_EDITOR_ARGUMENTS,
                           IDC_TOOLS_EDITOR_FOLDER, IDC_TOOLS_EDITOR_PROMPT_TEXT};
const uint32_t kBrowses[] = {IDC_TOOLS_EDITOR_BROWSE_COMMAND, IDC_TOOLS_EDITOR_BROWSE_FOLDER};

// Each check box with the entry's flag it shows.
struct FlagBox
{
    uint32_t id;
    // A pointer to member, so one loop can read or write the flag of any entry with entry.*flag.
    int CQxToolsFile::Entry::*flag;
};
const FlagBox kFlags[] = {
    {IDC_TOOLS_EDITOR_IS_CONSOLE, &CQxToolsFile::Entry::isConsole},
    {IDC_TOOLS_EDITOR_CLOSE_ON_EXIT, &CQxToolsFile::Entry::isCloseOnExit},
    {IDC_TOOLS_EDITOR_OUTPUT_TO_STATUS, &CQxToolsFile::Entry::isOutput2Status},
    {IDC_TOOLS_EDITOR_IS_PROMPT, &CQxToolsFile::Entry::isPrompt},
    {IDC_TOOLS_EDITOR_SHOW_BROWSE, &CQxToolsFile::Entry::isShowBrowse},
    {IDC_TOOLS_EDITOR_REFRESH, &CQxToolsFile::Entry::isRefresh},
    {IDC_TOOLS_EDITOR_ON_CONTEXT, &CQxToolsFile::Entry::onContext},
};

void ErrorBox(wxWindow* parent, const wxString& text)
{
    ShowAppMessageBox(parent, text, MB_ICONERROR);
}
} // namespace

// m_Slots gets its full size here and keeps it: the code indexes it with any slot number, also
// those past the end of the list.
CToolsDlg::CToolsDlg(wxWindow* parent, FindArgMacro findArgMacro)
    : m_pParent(parent), m_FindArgMacro(std::move(findArgMacro)), m_List(CQxSettings::kToolSlots),
      m_Slots(size_t(CQxSettings::kToolSlots))
{
    ClearCurrentEntry();
}

// A failed set-up counts as a cancel and the dialog is not shown.
int CToolsDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

void CToolsDlg::ClearCurrentEntry()
{
    m_Entry = CQxToolsFile::Entry();
}

wxWindow* CToolsDlg::Control(uint32_t id) const
{
    return FindWindow(CommandIds::ToWx(id));
}

// The radio button decides when it exists; otherwise the kind of m_Entry does.
bool CToolsDlg::IsSubMenuChosen() const
{
    auto* submenu = dynamic_cast<wxRadioButton*>(Control(IDC_TOOLS_EDITOR_KIND_SUBMENU));
    return submenu ? submenu->GetValue() : m_Entry.isSubMenu != 0;
}

// Clears what cannot apply to the entry. A heading keeps its name and its context flag and loses
// the rest. A tool loses the flags whose parent flag is off: with isConsole 0 and isCloseOnExit 1
// the result has both at 0, and isShowBrowse likewise needs isPrompt. The argument itself is left
// as it was.
CQxToolsFile::Entry CToolsDlg::Normalised(const CQxToolsFile::Entry& entry)
{
    CQxToolsFile::Entry e = entry;
    if (e.isSubMenu)
    {
        CQxToolsFile::Entry heading;
        heading.name = e.name;
        heading.isSubMenu = 1;
        heading.onContext = e.onContext;
        return heading;
    }
    if (!e.isConsole) e.isCloseOnExit = e.isOutput2Status = 0;
    if (!e.isPrompt) e.isShowBrowse = 0;
    return e;
}

CQxEntryList::Entry CToolsDlg::ListEntry(const CQxToolsFile::Entry& entry)
{
    CQxEntryList::Entry e;
    e.text = entry.name;
    e.subMenu = entry.isSubMenu != 0;
    return e;
}

bool CToolsDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, IDD_TOOLS_EDITOR)) return false;
    m_pList = new CQxListBox(this, CommandIds::ToWx(IDC_TOOLS_EDITOR_LIST), wxDefaultPosition,
                             wxDefaultSize, wxLB_SINGLE | wxLB_HSCROLL | wxBORDER_SUNKEN);
    if (!AttachDialogControl(this, "ctl1271", m_pList)) return false;
    // These checks come before BindControls and the first ShowCurrentEntry, which cast or
    // dereference the controls without testing them.
    for (uint32_t id : kTexts)
        if (!dynamic_cast<wxTextCtrl*>(Control(id))) return false;
    for (const FlagBox& box : kFlags)
        if (!dynamic_cast<wxCheckBox*>(Control(box.id))) return false;
    if (!dynamic_cast<wxTextCtrl*>(Control(IDC_TOOLS_EDITOR_NAME)) ||
        !dynamic_cast<wxRadioButton*>(Control(IDC_TOOLS_EDITOR_KIND_SUBMENU)))
        return false;
    BindControls();
    // The program has no help file: the button would do nothing.
    if (wxWindow* help = FindWindow(wxID_HELP)) help->Hide();
    m_nCurrent = 0;
    if (m_bSingleEntry)
    {
        SetTitle(m_Caption);
        if (wxWindow* label = Control(IDC_TOOLS_EDITOR_ENTRY_LABEL))
            label->SetLabel(LoadStringResource(IDS_TOOLS_FORM_LABEL));
        Control(IDC_TOOLS_EDITOR_KIND_SUBMENU)->Enable(m_bAllowSubMenu);
        // ShowCurrentEntry loads m_Entry from the current slot, so the caller's entry has to be in
        // slot 0 first or a blank one would replace it.
        m_Slots[0] = m_Entry;
        ShowCurrentEntry();
        Fit();
        CentreOnParent();
        // Off its opener's place, so that the list stays in sight.
        const int shift = wxSystemSettings::GetMetric(wxSYS_MENU_Y, this);
        if (shift > 0) Move(GetPosition() + wxPoint(shift, 0));
        return true;
    }
    // The slots as stored: the list ends at the first free one.
    std::vector<CQxEntryList::Entry> entries;
    // Without application state the list stays empty and the slots blank.
    if (CQxAppState* app = GetAppState())
        for (int i = 0; i < CQxSettings::kToolSlots; ++i)
        {
            m_Slots[size_t(i)] = ReadToolEntry(app->m_Settings, i);
            entries.push_back(ListEntry(m_Slots[size_t(i)]));
        }
    m_List.Load(std::move(entries));
    FillList();
    if (m_List.Count() > 0) m_pList->SetSelection(0);
    ShowCurrentEntry();
    UpdateButtons();
    Fit();
    // Taken after Fit, so the user can enlarge the list dialog but not shrink it below its fitted
    // size.
    SetMinSize(GetSize());
    CentreOnParent();
    return true;
}

void CToolsDlg::BindControls()
{
    const std::pair<uint32_t, void (CToolsDlg::*)()> buttons[] = {
        {IDC_TOOLS_EDITOR_ADD, &CToolsDlg::OnAdd},
        {IDC_TOOLS_EDITOR_EDIT, &CToolsDlg::OnEdit},
        {IDC_TOOLS_EDITOR_REMOVE, &CToolsDlg::OnRemove},
        {IDC_TOOLS_EDITOR_UP, &CToolsDlg::OnUp},
        {IDC_TOOLS_EDITOR_DOWN, &CToolsDlg::OnDown},
        {IDC_TOOLS_EDITOR_BROWSE_COMMAND, &CToolsDlg::OnBrowseCommand},
        {IDC_TOOLS_EDITOR_BROWSE_FOLDER, &CToolsDlg::OnBrowseFolder}};
    // The handler is copied into h because a structured binding cannot be captured by name before
    // C++20.
    for (const auto& [id, handler] : buttons)
        if (wxWindow* button = Control(id))
            button->Bind(wxEVT_BUTTON, [this, h = handler](wxCommandEvent&) { (this->*h)(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    m_pList->Bind(wxEVT_LISTBOX,
                  [this](wxCommandEvent&)
                  {
                      const int row = m_pList->GetSelection();
                      // A click on the row already shown is ignored, as there is nothing to switch
                      // to.
                      if (row != wxNOT_FOUND && row != m_nCurrent) Select(row);
                  });
    m_pList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnEdit(); });
    for (const FlagBox& box : kFlags)
        Control(box.id)->Bind(wxEVT_CHECKBOX, [this, id = box.id](wxCommandEvent&) { OnFlag(id); });
    for (uint32_t id : {IDC_TOOLS_EDITOR_KIND_TOOL, IDC_TOOLS_EDITOR_KIND_SUBMENU})
        if (wxWindow* radio = Control(id))
            radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnKind(); });
    // The checks wait for the focus change to finish: a message box shown
    // from inside it confuses the toolkit's focus.
    const std::pair<uint32_t, bool (CToolsDlg::*)()> checked[] = {
        {IDC_TOOLS_EDITOR_ARGUMENTS, &CToolsDlg::CheckArguments},
        {IDC_TOOLS_EDITOR_FOLDER, &CToolsDlg::CheckInitialDirectory}};
    for (const auto& [id, check] : checked)
        Control(id)->Bind(wxEVT_KILL_FOCUS,
                          [this, c = check](wxFocusEvent& event)
                          {
                              event.Skip();
                              // The checks belong to the form. m_bChecking is set while an error
                              // box is open, so the focus lost to that box does not queue another
                              // check.
                              if (!m_bSingleEntry || m_bClosing || m_bChecking) return;
                              CallAfter(
                                  [this, c]
                                  {
                                      // Tested again because the dialog may have begun to close
                                      // between the focus loss and this deferred call.
                                      if (!m_bClosing && IsShown()) (this->*c)();
                                  });
                          });
}

// ChangeValue and the SetValue calls of check boxes and radio buttons send no events, so filling
// the controls does not run OnFlag or OnKind.
void CToolsDlg::WriteControls()
{
    static_cast<wxTextCtrl*>(Control(IDC_TOOLS_EDITOR_NAME))->ChangeValue(m_Entry.name);
    static_cast<wxRadioButton*>(
        Control(m_Entry.isSubMenu ? IDC_TOOLS_EDITOR_KIND_SUBMENU : IDC_TOOLS_EDITOR_KIND_TOOL))
        ->SetValue(true);
    const std::wstring* texts[] = {&m_Entry.command, &m_Entry.arguments, &m_Entry.folder,
                                   &m_Entry.promptText};
    for (size_t i = 0; i < std::size(kTexts); ++i)
        static_cast<wxTextCtrl*>(Control(kTexts[i]))->ChangeValue(*texts[i]);
    for (const FlagBox& box : kFlags)
        static_cast<wxCheckBox*>(Control(box.id))->SetValue(m_Entry.*box.flag != 0);
}

// Reads disabled and hidden controls as well. This is why WriteControls fills every one of them:
// in list mode a store then returns the values that were shown.
void CToolsDlg::ReadControls()
{
    m_Entry.name = static_cast<wxTextCtrl*>(Control(IDC_TOOLS_EDITOR_NAME))->GetValue();
    m_Entry.isSubMenu = IsSubMenuChosen() ? 1 : 0;
    std::wstring* texts[] = {&m_Entry.command, &m_Entry.arguments, &m_Entry.folder,
                             &m_Entry.promptText};
    for (size_t i = 0; i < std::size(kTexts); ++i)
        *texts[i] = static_cast<wxTextCtrl*>(Control(kTexts[i]))->GetValue().ToStdWstring();
    for (const FlagBox& box : kFlags)
        m_Entry.*box.flag = static_cast<wxCheckBox*>(Control(box.id))->GetValue() ? 1 : 0;
}

// Rebuilds all rows and leaves none selected; the callers set the selection afterwards.
void CToolsDlg::FillList()
{
    m_pList->ResetContent();
    const wxString suffix = LoadStringResource(IDS_ENTRY_HEADING_SUFFIX);
    for (int i = 0; i < m_List.Count(); ++i)
        m_pList->AddString(m_List.RowText(i, suffix.ToStdWstring()));
    if (wxWindow* add = Control(IDC_TOOLS_EDITOR_ADD)) add->Enable(!m_List.Full());
}

void CToolsDlg::ShowCurrentEntry()
{
    if (m_nCurrent < 0) return;
    // A heading shows its name, its kind and OnContext.
    m_Entry = m_Slots[size_t(m_nCurrent)];
    // The blanked copy goes to the controls while the slot keeps its values for now. The next
    // StoreCurrentEntry reads the blank boxes and clears the slot as well.
    if (m_Entry.isSubMenu) m_Entry = Normalised(m_Entry);
    WriteControls();
    const bool tool = !m_Entry.isSubMenu;
    // The list shows the values; only the form changes them.
    const bool form = m_bSingleEntry;
    for (uint32_t id : kTexts)
        static_cast<wxTextCtrl*>(Control(id))->SetEditable(form);
    for (uint32_t id :
         {IDC_TOOLS_EDITOR_COMMAND, IDC_TOOLS_EDITOR_ARGUMENTS, IDC_TOOLS_EDITOR_FOLDER})
        Control(id)->Enable(tool);
    // Normalised has already zeroed isPrompt and isConsole for a heading, so the controls that
    // hang on them are disabled without a test for the kind.
    const bool prompt = m_Entry.isPrompt != 0;
    Control(IDC_TOOLS_EDITOR_PROMPT_TEXT)->Enable(prompt);
    if (wxWindow* label = Control(IDC_TOOLS_EDITOR_PROMPT_LABEL)) label->Enable(prompt);
    const std::pair<uint32_t, bool> flags[] = {
        {IDC_TOOLS_EDITOR_IS_CONSOLE, tool},
        {IDC_TOOLS_EDITOR_IS_PROMPT, tool},
        {IDC_TOOLS_EDITOR_REFRESH, tool},
        {IDC_TOOLS_EDITOR_CLOSE_ON_EXIT, m_Entry.isConsole != 0},
        {IDC_TOOLS_EDITOR_OUTPUT_TO_STATUS, m_Entry.isConsole != 0},
        {IDC_TOOLS_EDITOR_SHOW_BROWSE, prompt},
        {IDC_TOOLS_EDITOR_ON_CONTEXT, true}};
    for (const auto& [id, enable] : flags)
        Control(id)->Enable(form && enable);
    // The layout is rebuilt only when the mode differs from the one last laid out. The browse
    // buttons are enabled after it, because SwitchLayout shows them in the form without enabling
    // them.
    if (m_Layout != int(m_bSingleEntry)) SwitchLayout();
    if (form)
        for (uint32_t id : kBrowses)
            if (wxWindow* browse = Control(id)) browse->Enable(tool);
}

// Shows one of the two sets of controls and hides the other, then lays the dialog out again and
// puts the focus on the name box or the list. The mode is recorded in m_Layout, so
// ShowCurrentEntry does not repeat this at every entry.
void CToolsDlg::SwitchLayout()
{
    m_Layout = int(m_bSingleEntry);
    const bool form = m_bSingleEntry;
    for (uint32_t id : kListControls)
        if (wxWindow* w = Control(id)) w->Show(!form);
    // The list sits in its template placeholder, which would keep its room.
    if (m_pList->GetParent() != this) m_pList->GetParent()->Show(!form);
    for (uint32_t id : kFormControls)
        if (wxWindow* w = Control(id))
        {
            w->Show(form);
            if (!form) w->Disable();
        }
    if (form)
    {
        // The form's own enabling: the submenu choice only where allowed.
        for (uint32_t id : kFormControls)
            Control(id)->Enable(id != IDC_TOOLS_EDITOR_KIND_SUBMENU || m_bAllowSubMenu);
    }
    // Hidden, the browse buttons leave the command and folder boxes as
    // wide as the arguments box.
    for (uint32_t id : kBrowses)
        if (wxWindow* browse = Control(id))
        {
            browse->Show(form);
            if (!form) browse->Disable();
        }
    Layout();
    (form ? Control(IDC_TOOLS_EDITOR_NAME) : static_cast<wxWindow*>(m_pList))->SetFocus();
}

void CToolsDlg::StoreCurrentEntry()
{
    if (m_nCurrent < 0) return;
    ReadControls();
    m_Slots[size_t(m_nCurrent)] = m_Entry;
}

// With 3 entries, entry 0 can move down only, entry 1 both ways and entry 2 up only. In an empty
// list m_nCurrent is 0 and both buttons are off. The focus goes to the list at the end, so this
// suits list mode.
void CToolsDlg::UpdateButtons()
{
    const int count = m_List.Count();
    Control(IDC_TOOLS_EDITOR_UP)->Enable(m_nCurrent > 0 && m_nCurrent < count);
    Control(IDC_TOOLS_EDITOR_DOWN)->Enable(m_nCurrent >= 0 && m_nCurrent + 1 < count);
    Control(IDC_TOOLS_EDITOR_ADD)->Enable(!m_List.Full());
    m_pList->SetFocus();
}

// Saves the entry being left before showing another. ShowAt on its own drops what the controls
// hold.
void CToolsDlg::Select(int index)
{
    StoreCurrentEntry();
    ShowAt(index);
}

// Shows a slot without storing the old one. After a move or removal m_nCurrent still names the old
// position, and storing then would write the controls over a different entry. A negative index
// becomes 0; an index at the end of the list shows its blank slot with no row selected.
void CToolsDlg::ShowAt(int index)
{
    const int count = m_List.Count();
    m_nCurrent = index < 0 ? 0 : index;
    m_pList->SetSelection(m_nCurrent < count ? m_nCurrent : wxNOT_FOUND);
    ShowCurrentEntry();
    UpdateButtons();
}

// Stores all controls first, since ShowCurrentEntry refills them from the slot and would lose
// typed text. Turning a parent flag off clears its dependants in the slot at once: unticking the
// console box also unticks close-on-exit and output-to-status.
void CToolsDlg::OnFlag(uint32_t id)
{
    StoreCurrentEntry();
    if (m_nCurrent < 0) return;
    CQxToolsFile::Entry& slot = m_Slots[size_t(m_nCurrent)];
    if (id == IDC_TOOLS_EDITOR_IS_CONSOLE && !slot.isConsole)
        slot.isCloseOnExit = slot.isOutput2Status = 0;
    if (id == IDC_TOOLS_EDITOR_IS_PROMPT && !slot.isPrompt) slot.isShowBrowse = 0;
    ShowCurrentEntry();
}

// Storing first puts the new kind in the slot, and ShowCurrentEntry then enables the boxes for it.
// Choosing the submenu kind blanks the tool's texts and flags.
void CToolsDlg::OnKind()
{
    StoreCurrentEntry();
    ShowCurrentEntry();
}

// Works on a copy inside the form and changes the caller's entry only after OK with a name; an OK
// with an empty name counts as a cancel. The pickers are handed on, and m_RunForm, when set, runs
// in place of the modal dialog.
bool CToolsDlg::RunForm(const wxString& caption, bool allowSubMenu, CQxToolsFile::Entry& entry)
{
    CToolsDlg form(this, m_FindArgMacro);
    form.m_bSingleEntry = true;
    form.m_Caption = caption;
    form.m_Entry = entry;
    form.SetAllowSubMenu(allowSubMenu);
    form.m_PickCommand = m_PickCommand;
    form.m_PickFolder = m_PickFolder;
    const int result = m_RunForm ? m_RunForm(form) : form.DoModal();
    if (result != IDOK || form.m_Entry.name.empty()) return false;
    entry = form.m_Entry;
    return true;
}

void CToolsDlg::OnAdd()
{
    StoreCurrentEntry();
    if (m_List.Full()) return;
    CQxToolsFile::Entry entry;
    if (!RunForm(LoadStringResource(IDS_TOOLS_ADD_CAPTION), m_List.SubMenus() < kMaxSubMenus,
                 entry))
    {
        m_pList->SetFocus();
        return;
    }
    const int index = m_List.Add(ListEntry(entry));
    if (index < 0) return;
    // The slot is filled at the index the list gave, before ShowAt reads it.
    m_Slots[size_t(index)] = Normalised(entry);
    FillList();
    ShowAt(index);
}

void CToolsDlg::OnEdit()
{
    if (m_nCurrent < 0)
    {
        wxBell();
        return;
    }
    StoreCurrentEntry();
    CQxToolsFile::Entry entry = Normalised(m_Slots[size_t(m_nCurrent)]);
    // At the submenu limit a tool cannot become a heading, but a heading being edited may stay
    // one.
    const bool allow = m_List.SubMenus() < kMaxSubMenus || entry.isSubMenu;
    if (!RunForm(LoadStringResource(IDS_TOOLS_EDIT_CAPTION), allow, entry))
    {
        m_pList->SetFocus();
        return;
    }
    // On the free slot of an empty list this makes entry 0.
    const int index = m_nCurrent;
    m_List.Replace(index, ListEntry(entry));
    m_Slots[size_t(index)] = Normalised(entry);
    FillList();
    ShowAt(index);
}

void CToolsDlg::OnRemove()
{
    if (m_nCurrent < 0 || m_nCurrent >= m_List.Count())
    {
        wxBell();
        return;
    }
    StoreCurrentEntry();
    const int removed = m_nCurrent;
    const int next = m_List.Remove(removed);
    // Closes the gap and adds a blank slot at the end, so later entries move up with their rows
    // and the size stays the same.
    m_Slots.erase(m_Slots.begin() + removed);
    m_Slots.emplace_back();
    FillList();
    ShowAt(next);
}

void CToolsDlg::OnUp()
{
    StoreCurrentEntry();
    const int index = m_nCurrent;
    // The index below is taken as index - 1, so the swap depends on MoveUp refusing the first
    // entry. Moving entry 2 swaps slots 2 and 1 and then shows slot 1, keeping the moved entry
    // selected.
    if (!m_List.MoveUp(index))
    {
        wxBell();
        return;
    }
    std::swap(m_Slots[size_t(index)], m_Slots[size_t(index) - 1]);
    FillList();
    ShowAt(index - 1);
}

void CToolsDlg::OnDown()
{
    StoreCurrentEntry();
    const int index = m_nCurrent;
    if (!m_List.MoveDown(index))
    {
        wxBell();
        return;
    }
    std::swap(m_Slots[size_t(index)], m_Slots[size_t(index) + 1]);
    FillList();
    ShowAt(index + 1);
}

void CToolsDlg::OnBrowseCommand()
{
    auto* command = static_cast<wxTextCtrl*>(Control(IDC_TOOLS_EDITOR_COMMAND));
    const wxString path = m_PickCommand
                              ? m_PickCommand(command->GetValue())
                              : QxBrowseProgram(this, command->GetValue(),
                                                LoadStringResource(IDS_TOOLS_COMMAND_BROWSE_TITLE),
                                                LoadStringResource(IDS_TOOLS_COMMAND_FILTER));
    // Changes the box alone; the entry gets the path at the next store. An empty result keeps the
    // old text.
    if (!path.empty()) command->ChangeValue(path);
    command->SetFocus();
}

void CToolsDlg::OnBrowseFolder()
{
    auto* folder = static_cast<wxTextCtrl*>(Control(IDC_TOOLS_EDITOR_FOLDER));
    wxString start = folder->GetValue();
    // An empty box starts the picker at the client root when there is application state.
    if (start.empty())
        if (CQxAppState* app = GetAppState()) start = app->GetClientRoot();
    const wxString chosen =
        m_PickFolder ? m_PickFolder(start)
                     : BrowseForFolder(this, start, LoadStringResource(IDS_BROWSE_FOLDER_TITLE),
                                       kBrowseNewStyle);
    if (!chosen.empty()) folder->ChangeValue(chosen);
    folder->SetFocus();
}

// Allows at most one macro over the command and arguments joined by a space. If the first is found
// at position 6, the search goes on from 7, and a second hit is refused. Without a finder the
// check passes.
bool CToolsDlg::CheckArguments()
{
    if (!m_FindArgMacro) return true;
    auto* arguments = static_cast<wxTextCtrl*>(Control(IDC_TOOLS_EDITOR_ARGUMENTS));
    const std::wstring line =
        static_cast<wxTextCtrl*>(Control(IDC_TOOLS_EDITOR_COMMAND))->GetValue().ToStdWstring() +
        L" " + arguments->GetValue().ToStdWstring();
    const int first = m_FindArgMacro(line, 0);
    if (first < 0 || m_FindArgMacro(line, first + 1) < 0) return true;
    m_bChecking = true;
    ErrorBox(this, FormatStringResource(IDS_TOOLS_TWO_CODES, {line}));
    m_bChecking = false;
    arguments->SetFocus();
    return false;
}

// Text that does not start with a percent sign passes, also when empty. Otherwise only %f is
// accepted: %F is rewritten to it in the box, while %d, a lone % or %f/sub brings the error and
// returns the focus.
bool CToolsDlg::CheckInitialDirectory()
{
    auto* folder = static_cast<wxTextCtrl*>(Control(IDC_TOOLS_EDITOR_FOLDER));
    wxString text = folder->GetValue();
    if (!text.StartsWith("%")) return true;
    if (text.length() > 1 && text[1] == 'F')
    {
        text[1] = 'f';
        folder->ChangeValue(text);
    }
    if (text == "%f") return true;
    m_bChecking = true;
    ErrorBox(this, FormatStringResource(IDS_TOOLS_FOLDER_CODE, {text}));
    m_bChecking = false;
    folder->SetFocus();
    return false;
}

void CToolsDlg::OnOK()
{
    if (m_bSingleEntry)
    {
        // Again here: the toolkit may deliver the focus loss after the
        // click. The checks come first, as the folder's may fix its case.
        if (!CheckArguments() || !CheckInitialDirectory()) return;
        StoreCurrentEntry();
        // Set before EndModal so that a check queued by the focus loss finds it and does nothing.
        m_bClosing = true;
        EndModal(wxID_OK);
        return;
    }
    StoreCurrentEntry();
    const int count = m_List.Count();
    for (int i = 0; i < count; ++i)
    {
        const CQxToolsFile::Entry& e = m_Slots[size_t(i)];
        // A tool needs a command, arguments or a folder; a prompt text alone is not enough. The
        // first entry that fails is shown and the dialog stays open with nothing written. Headings
        // are exempt.
        if (!e.isSubMenu && e.command.empty() && e.arguments.empty() && e.folder.empty())
        {
            ShowAt(i);
            ErrorBox(this, FormatStringResource(IDS_TOOLS_ENTRY_EMPTY, {e.name}));
            Control(IDC_TOOLS_EDITOR_COMMAND)->SetFocus();
            return;
        }
    }
    if (CQxAppState* app = GetAppState())
    {
        int failed = 0;
        // Covers all slots, not just those in use. With 3 entries, slots 0 to 2 get them and the
        // rest are written blank, which clears entries removed from the list.
        for (int i = 0; i < CQxSettings::kToolSlots; ++i)
            failed +=
                WriteToolEntry(app->m_Settings, i,
                               i < count ? Normalised(m_Slots[size_t(i)]) : CQxToolsFile::Entry());
        // One message for however many values could not be stored.
        if (failed > 0) ErrorBox(this, LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED));
    }
    m_bClosing = true;
    EndModal(wxID_OK);
}

// Serves the cancel button and the window's close box. EndModal is valid only for a modal dialog,
// hence the test.
void CToolsDlg::OnCancel()
{
    m_bClosing = true;
    if (IsModal()) EndModal(wxID_CANCEL);
}
