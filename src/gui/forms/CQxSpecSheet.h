// CQxSpecSheet: the form sheet, the program's CQxSpecSheetApi: the form
// page above a row of buttons (Update, or Submit for a changelist being
// submitted, and Cancel). OK composes the form through the page's model
// and stores it with CCmd_SendSpec on a worker, under the edit command's
// key; the sheet stays open, with everything typed, when the store
// cannot start or the server refuses it, and closes with OK when it
// succeeds. Modal (a new changelist) or modeless (every other form).
// User-interface thread only.
#pragma once

#include "CQxSpecSheetApi.h"

#include <wx/dialog.h>

#include <cstdint>
#include <string>

class CQxSpecDlg;
class wxButton;
namespace guiplatform
{
class QxMessageEvent;
}

class CQxSpecSheet : public wxDialog, public CQxSpecSheetApi
{
public:
    explicit CQxSpecSheet(wxWindow* parent);
    ~CQxSpecSheet() override;

    void SetCommand(CCmd_EditSpec* command) override { m_pCommand = command; }
    bool SetSpec(const std::wstring& form, const std::wstring& definition, int type,
                 bool submit) override;
    void SetChangeOptions(bool numbered, bool submit, bool option3, bool fixedOn, bool option4,
                          bool fixedOff) override;
    void SetClientRoot(const std::wstring& root, bool flag) override;
    std::wstring GetSpecText() override;
    std::wstring GetChangeDescription() override;
    // A job takes the stored form's values by the definition's codes.
    void UpdateObject(CQxRowObject row) override;
    bool GetSaved() override { return m_bSaved; }
    void DestroyControls() override;
    bool CreateModeless(guiplatform::TargetId parent) override;
    int DoModal() override;
    void EndDialog(int result) override;
    void Discard() override;

    CQxSpecDlg* GetPage() const { return m_pPage; }
    wxButton* GetOkButton() const { return m_pOk; }
    bool IsSending() const { return m_bSending; }
    // OK and Cancel of the sheet.
    void Store();
    void Cancel();

private:
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    void SetSending(bool sending);
    // Whether a row of the Files list is checked; true without the list.
    bool AnyFileChecked();

    CCmd_EditSpec* m_pCommand = nullptr;
    CQxSpecDlg* m_pPage = nullptr;
    wxButton* m_pOk = nullptr;
    int m_Type = 0;
    bool m_bSubmit = false;
    bool m_bSaved = false;
    bool m_bModal = false;
    bool m_bSending = false;
    bool m_bListed = false; // in the main window's list of modeless windows
    std::wstring m_RootPreset;
    uintptr_t m_BusTarget = 0;
};
