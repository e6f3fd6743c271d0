// CRevertListDlg: the files a revert is about to take back (template
// 312), sorted, for the user to drop some before confirming. On servers
// that take plain paths the rows show no revision part. Modal; its place
// is kept as "RevertListDlg".
#pragma once

#include "CDialogPlacement.h"

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

class CQxListBox;
class CQxPlacedDialog;

class CRevertListDlg : public wxDialog
{
public:
    explicit CRevertListDlg(wxWindow* parent);
    ~CRevertListDlg() override;

    // The caller's list (not owned): rewritten on OK when rows were
    // removed, else left as it was.
    void SetFileList(std::vector<std::wstring>* files) { m_pFiles = files; }
    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    bool m_bListChanged = false;

private:
    bool OnInitDialog();
    void UpdateRemove();
    void OnRemove();
    void OnOK();
    void OnCancel();

    wxWindow* m_pParent;
    std::vector<std::wstring>* m_pFiles = nullptr;
    CQxListBox* m_pList = nullptr;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    CDialogPlacement m_Placement;
};
