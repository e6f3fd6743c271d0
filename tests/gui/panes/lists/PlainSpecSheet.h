// PlainSpecSheet: a plain form sheet for the jobs pane's tests, which
// type a job's form as text (an empty Status the real page's choice
// cannot give): the form text in an editable box with OK and Cancel. OK
// stores the text (a changelist form of a submit is submitted) with
// CCmd_SendSpec on a worker, under the edit command's key; the sheet
// reports its end to the command when the store succeeded, and stays
// open with the server's error in the status pane when it did not.
#pragma once

#include "CQxSpecSheetApi.h"

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;
namespace guiplatform
{
class QxMessageEvent;
}

class PlainSpecSheet : public wxDialog, public CQxSpecSheetApi
{
public:
    explicit PlainSpecSheet(wxWindow* parent);
    ~PlainSpecSheet() override;

    void SetCommand(CCmd_EditSpec* command) override { m_pCommand = command; }
    bool SetSpec(const std::wstring& form, const std::wstring& definition, int type,
                 bool submit) override;
    void SetChangeOptions(bool numbered, bool submit, bool option3, bool fixedOn, bool option4,
                          bool fixedOff) override;
    void SetClientRoot(const std::wstring&, bool) override {}
    std::wstring GetSpecText() override;
    std::wstring GetChangeDescription() override;
    // A job takes the stored form's values and the definition's codes.
    void UpdateObject(CQxRowObject row) override;
    bool GetSaved() override { return m_bSaved; }
    void DestroyControls() override { Hide(); }
    bool CreateModeless(guiplatform::TargetId parent) override;
    int DoModal() override;
    void EndDialog(int result) override;
    void Discard() override { Destroy(); }

    wxTextCtrl* GetTextBox() const { return m_pText; }
    // OK and Cancel of the sheet.
    void Store();
    void Cancel();

private:
    void OnBusMessage(guiplatform::QxMessageEvent& event);

    CCmd_EditSpec* m_pCommand = nullptr;
    wxTextCtrl* m_pText = nullptr;
    std::wstring m_Form;
    std::wstring m_Definition;
    int m_Type = 0;
    bool m_bSubmit = false;
    bool m_bSaved = false;
    bool m_bModal = false;
    bool m_bStoring = false;
    uintptr_t m_BusTarget = 0;
};
