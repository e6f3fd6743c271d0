// CAddListDlg: the files about to be added (template 142). Setup walks
// the chosen or dropped files and folders into the file list; the dialog
// shows them sorted, lets the user drop rows one by one or by extension
// (CAddFilterDlg), choose the changelist (or make a new one) and, for
// files dropped from the desktop, the action. The walk asks at every
// multiple of the "WarnLimit" setting whether to go on; No cancels the
// whole add. It follows no link to a folder, and it keeps its own stack,
// so that a deep tree or a loop of links cannot exhaust it. Modal; its
// place is kept as "AddListDlg".
#pragma once

#include "CDialogPlacement.h"

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQxListBox;
class CQxPlacedDialog;

class CAddListDlg : public wxDialog
{
public:
    // The modes: files chosen with the add command, or dropped.
    static constexpr int kCommandMode = 0;
    static constexpr int kDropMode = 1;
    // The actions (the pane passes 0 to 2 to the add): add, edit what the
    // depot has, add or edit, open for delete.
    static constexpr int kActions = 4;
    static constexpr int kActionDelete = 3;

    explicit CAddListDlg(wxWindow* owner);
    ~CAddListDlg() override;

    // Stores the choices and walks paths into m_Files; false when the
    // walk stopped early (cancelled at a size warning, a path that cannot
    // be read, the program closing).
    bool Setup(const std::vector<std::wstring>& paths, const std::vector<std::wstring>& choices,
               const std::wstring& initialChange, int mode, int key);
    // IDCANCEL at once when the walk was cancelled; else the dialog's answer.
    int DoModal();

    // The walk's files, the most recently found first; after OK the rows
    // in their shown order when some were removed.
    std::vector<std::wstring> m_Files;
    int m_Action = 0;
    int m_DefaultAction = 0;
    int m_Change = 0;
    bool m_bNewChange = false;
    bool m_bCancelled = false;
    // The size warning's step; 0 never asks.
    int m_WarnLimit = 0;
    // Makes a new changelist under the key: its number, -1 when none was
    // made. Tests put in their own.
    std::function<int(int key)> m_NewChangelist;

private:
    bool Walk(const std::wstring& path);
    bool Found(const std::wstring& file, bool single);
    void ReportError(const std::wstring& text, const std::wstring& path);
    bool OnInitDialog();
    void UpdateRemove();
    void OnRemove();
    void OnFilter();
    void OnOK();

    wxWindow* m_pOwner;
    std::vector<std::wstring> m_Choices;
    std::wstring m_InitialChange;
    int m_Mode = kCommandMode;
    int m_Key = 0;
    int m_Count = 0;
    bool m_bModified = false;
    CQxListBox* m_pList = nullptr;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    CDialogPlacement m_Placement;
};
