// CFindFilesDlg: the modeless find dialog of the depot pane. Its spec box
// offers the recent search texts; its list shows the files the last
// search found. It reports to its owner, the depot tree, with
// WM_FIND_FILES_RESULT (lParam the dialog) and m_ResultCode saying what
// to do; the owner destroys it, except after showing a file while
// "CloseAfterFind" is off.
#pragma once

#include "CDialogPlacement.h"

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

class CDepotTreeCtrl;
class CQxListBox;
class CQxPlacedDialog;
class wxCheckBox;
class wxComboBox;

class CFindFilesDlg : public wxDialog
{
public:
    // m_ResultCode when the dialog reports.
    static constexpr int kResultCancel = 0;
    static constexpr int kResultSearch = 1;
    static constexpr int kResultShowFile = 2;
    static constexpr int kResultFilterBySpec = 3;
    static constexpr int kResultFilterToList = 4;
    // While open: the box that had the focus last.
    static constexpr int kFocusSpec = 1;
    static constexpr int kFocusList = 2;

    explicit CFindFilesDlg(CDepotTreeCtrl* owner);
    ~CFindFilesDlg() override;

    void Init(const wxString& spec, std::vector<std::wstring>* foundList, CDepotTreeCtrl* tree,
              bool focusSpec);
    // Made from its template and shown; false when the template fails.
    bool CreateModeless(wxWindow* parent);

    // The buttons' actions.
    void OnOK();
    void OnFilter();
    void OnCopy();
    void OnCancel();

    CQxListBox* GetList() const { return m_pList; }
    wxComboBox* GetSpecBox() const { return m_pSpecBox; }

    bool m_bCloseAfterFind = true;
    int m_ResultCode = 0;
    CDepotTreeCtrl* m_pOwnerWnd = nullptr;
    CDepotTreeCtrl* m_pOwnerTree = nullptr;
    std::vector<std::wstring>* m_pFoundList = nullptr;
    wxString m_Spec;
    wxString m_SelectedFile;
    CDialogPlacement m_Placement;
    bool m_bFocusSpec = false;
    wxSize m_InitialSize;
    bool m_bReady = false;
    bool m_bMinimized = false;

private:
    void OnInitDialog();
    // The spec from the box: false (and a beep) when it is empty.
    bool BuildSpec();
    void Report();
    void SaveCloseAfterFind();

    CQxListBox* m_pList = nullptr;
    wxComboBox* m_pSpecBox = nullptr;
    wxCheckBox* m_pCloseBox = nullptr;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
};
