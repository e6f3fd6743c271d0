// CQxEntryEditor: what the favorites and bookmarks editors share: the
// list of entries (a CQxEntryList) shown in a list box, the moves and the
// delete, the export to and import from the list file, and OK writing
// every slot with one message for the values that could not be stored.
// Each editor adds its own load, store, add and edit. Modal.
#pragma once

#include "CQxEntryList.h"

#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <string>

class CQxListBox;

class CQxEntryEditor : public wxDialog
{
public:
    // The texts and rules of one editor's file.
    struct FileTexts
    {
        std::wstring header; // the file's first line; empty for none
        uint32_t userLine, fileName, exportTitle, importTitle, exported, imported, dropped, full;
    };

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    // A file to save (save) or to open: empty when cancelled. The main
    // window gives its own; tests put in theirs.
    std::function<wxString(bool save, const wxString& title, const wxString& name)> m_PickFile;

    const CQxEntryList& List() const { return m_List; }
    int Current() const { return m_nCurrent; }
    void Select(int index);

    // The handlers (tests reach them through the buttons too).
    virtual void OnAdd() = 0;
    virtual void OnEdit() = 0;
    void OnDelete();
    void OnUp();
    void OnDown();
    void OnExport();
    void OnImport();
    void OnOK();

protected:
    CQxEntryEditor(wxWindow* parent, uint32_t templateId, int slots, const FileTexts& texts);

    // Writes every slot: the number of values that could not be stored.
    virtual int WriteSlots() = 0;
    // Turns buttons on or off after a change (the base keeps Add).
    virtual void UpdateButtons();
    void FillList();
    bool HasCurrent() const { return m_nCurrent >= 0 && m_nCurrent < m_List.Count(); }

    wxWindow* m_pParent;
    CQxListBox* m_pList = nullptr;
    CQxEntryList m_List;
    int m_nCurrent = -1;

private:
    bool OnInitDialog();
    wxString PickFile(bool save);

    uint32_t m_TemplateId;
    FileTexts m_Texts;
};
