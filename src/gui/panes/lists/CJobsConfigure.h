// CJobsConfigure: the jobs pane's column dialog. The chosen columns
// (list 1332, display order) and the jobspec's other fields (list 1333);
// add, remove, up and down; the first column, the job name, never moves
// or goes; at most 16 columns. A button shows the jobspec's field
// descriptions in a modeless describe window owned by the dialog. DoModal gives kOk (m_ColumnsText
// then holds the chosen words, each followed by a blank), kCancel or kDefaults (the caller restores
// the default layout).
#pragma once

#include <wx/dialog.h>

#include <string>

class CQxListBox;
class CSpecDescDlg;
class wxButton;

namespace guiplatform
{
class QxMessageEvent;
}

class CJobsConfigure : public wxDialog
{
public:
    enum Result
    {
        kOk = 1,
        kCancel = 2,
        kDefaults = 5,
    };
    static constexpr unsigned kMaxColumns = 16;

    // Made from its template; kCancel from DoModal when that is missing.
    explicit CJobsConfigure(wxWindow* parent);
    ~CJobsConfigure() override;
    int DoModal();
    // The lists from the two texts (DoModal does it first).
    void Fill();

    // In: the current columns; out: the chosen ones. Each word followed
    // by one blank.
    std::wstring m_ColumnsText;
    // In: every jobspec field, each followed by one blank.
    std::wstring m_FieldsText;

    CQxListBox* GetColumnList() const { return m_pColumns; }
    CQxListBox* GetFieldList() const { return m_pFields; }
    // The buttons' actions, as their clicks run them.
    void Add();
    void Remove();
    void MoveUp();
    void MoveDown();
    void UpdateButtons(bool columnsActive);
    // OK's step before the dialog ends: m_ColumnsText from the list.
    void TakeColumns();
    // The field descriptions button: the new-job form asked on a worker;
    // false when the command did not start.
    bool ShowFieldDescriptions();
    CSpecDescDlg* GetDescribeWindow() const { return m_pDescribe; }

private:
    bool Build(wxWindow* parent);
    void OnOk(wxCommandEvent& event);
    void OnMessage(guiplatform::QxMessageEvent& event);
    void CloseDescribeWindow();

    bool m_bLoaded = false;
    CSpecDescDlg* m_pDescribe = nullptr;

    CQxListBox* m_pColumns = nullptr;
    CQxListBox* m_pFields = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pRemove = nullptr;
    wxButton* m_pUp = nullptr;
    wxButton* m_pDown = nullptr;
};
