// CToolsDlg: the tools menu editor (template 272). In list mode it shows
// the 64 slots of the tools menu in a list (CQxEntryList's rules) beside
// the selected entry's values, which it shows but does not let the user
// change; Add and Edit run a second CToolsDlg in single-entry mode, the
// form in which one entry's name, kind, command line and flags are typed.
// OK writes every slot through the settings store's setters, after every
// entry passed the check; Cancel writes nothing. Modal, user-interface
// thread.
#pragma once

#include "CQxEntryList.h"
#include "CQxToolsFile.h"

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

class CQxListBox;

class CToolsDlg : public wxDialog
{
public:
    // The position of the next "%" selection code at or after start, -1
    // when none: the tool runner's own search, which its opener hands in.
    using FindArgMacro = std::function<int(const std::wstring& text, int start)>;

    static constexpr int kMaxSubMenus = 16;

    CToolsDlg(wxWindow* parent, FindArgMacro findArgMacro);

    // List mode unless m_bSingleEntry; IDOK or IDCANCEL (also when the
    // template is missing).
    int DoModal();

    void SetAllowSubMenu(int allow) { m_bAllowSubMenu = allow != 0; }
    bool IsSubMenuChosen() const;

    // Set by the opener of a single-entry form, with its caption and
    // m_Entry; read back from m_Entry after IDOK.
    bool m_bSingleEntry = false;
    wxString m_Caption;
    // The current entry's values, as the controls show them.
    CQxToolsFile::Entry m_Entry;

    // Runs a single-entry form: its DoModal by default; tests answer it.
    std::function<int(CToolsDlg& form)> m_RunForm;
    // The program and folder pickers (command text or folder to start
    // in; empty when cancelled): the file dialog and BrowseForFolder by
    // default.
    std::function<wxString(const wxString& command)> m_PickCommand;
    std::function<wxString(const wxString& start)> m_PickFolder;

    const CQxEntryList& List() const { return m_List; }
    const CQxToolsFile::Entry& SlotAt(int index) const { return m_Slots[size_t(index)]; }
    int Current() const { return m_nCurrent; }
    bool AllowsSubMenu() const { return m_bAllowSubMenu; }
    // As a click on the row: stores the current entry, shows the new one.
    void Select(int index);

    // The handlers (the buttons reach them too).
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnOK();
    void OnCancel();

    // The checks that a focus loss runs (and OK again): false after the
    // message, the focus given back to the box.
    bool CheckArguments();
    bool CheckInitialDirectory();

private:
    bool OnInitDialog();
    void BindControls();
    wxWindow* Control(uint32_t id) const;
    // The controls from m_Entry and back.
    void WriteControls();
    void ReadControls();

    void ClearCurrentEntry();
    void FillList();
    void ShowCurrentEntry();
    void StoreCurrentEntry();
    void SwitchLayout();
    void UpdateButtons();
    // Makes index current and shows it, storing nothing (the controls may
    // show an entry that has just moved or gone).
    void ShowAt(int index);
    // After a flag was clicked: a cleared parent clears its dependents.
    void OnFlag(uint32_t id);
    void OnKind();
    void OnBrowseCommand();
    void OnBrowseFolder();
    // Runs the single-entry form on entry; false when it was cancelled
    // or left without a name.
    bool RunForm(const wxString& caption, bool allowSubMenu, CQxToolsFile::Entry& entry);
    // The entry as stored: a heading keeps only its name and OnContext;
    // a cleared parent flag clears its dependents.
    static CQxToolsFile::Entry Normalised(const CQxToolsFile::Entry& entry);
    // The list's own entry for a slot (text and heading flag).
    static CQxEntryList::Entry ListEntry(const CQxToolsFile::Entry& entry);

    wxWindow* m_pParent;
    FindArgMacro m_FindArgMacro;
    CQxListBox* m_pList = nullptr;
    bool m_bAllowSubMenu = false;
    // The mode the controls are arranged for: -1 the template's, else
    // m_bSingleEntry's.
    int m_Layout = -1;
    int m_nCurrent = -1;
    // The rules of the list live in m_List (names and heading flags); the
    // thirteen values of each slot move with it in m_Slots.
    CQxEntryList m_List;
    std::vector<CQxToolsFile::Entry> m_Slots;
    bool m_bClosing = false;
    // A check's message is up: the focus it takes starts no other check.
    bool m_bChecking = false;
};
