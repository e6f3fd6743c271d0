// CQxSpecSheet: the form sheet, the program's CQxSpecSheetApi: the form
// page above a row of buttons (Submit for a changelist being submitted,
// Update, console edit, Cancel, field descriptions) and, for a submit,
// the reopen box and the choice of what becomes of unchanged files, as
// far as the server knows them. OK composes the form through the page's
// model and stores it with CCmd_SendSpec on a worker, under the edit
// command's key; while it is sent only a cancel button shows. The sheet
// stays open, with everything typed, when the store cannot start or the
// server refuses it, and closes with 1 (stored), 6 (submitted), 2
// (cancelled) or 4 (a submit the server refused). Esc asks before a
// changed form is discarded; Cancel and the close box do not. Its place
// and size are kept per form type. Modal (a new changelist) or modeless
// (every other form). User-interface thread only.
#pragma once

#include "CQxSpecSheetApi.h"

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <string>

class CDialogPlacement;
class CQxPlacedDialog;
class CCmd_SendSpec;
class CQxSettings;
class CQxSpecDlg;
class wxButton;
class wxCheckBox;
class wxSizer;
class wxRadioButton;
class wxStaticText;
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

    // The close results beyond the edit command's own.
    static constexpr int kResultFailed = 4;

    // What a server of this level and the settings offer a submit: the
    // reopen box (and its start state) and the unchanged-files choice.
    struct SubmitOptions
    {
        bool reopenShown = false;
        bool reopen = false;
        bool choiceShown = false;
        int choice = 0; // CCmd_SendSpec's unchanged-files mode
    };
    static SubmitOptions SubmitOptionsFor(int level, const CQxSettings& settings,
                                          int clientSubmitOption);
    // The reopen flag and unchanged-files mode a submit sends at this level.
    static void SentSubmitOptions(int level, bool reopen, int choice, bool& sentReopen,
                                  int& sentMode);
    // The window-position name of a form type; empty for others.
    static std::wstring PlacementName(int type);

    CQxSpecDlg* GetPage() const { return m_pPage; }
    wxButton* GetOkButton() const { return m_pOk; }
    // The submit controls exist for a changelist form only, the sending
    // row from the first store on.
    wxButton* GetUpdateButton() const { return m_pUpdate; }
    wxButton* GetConsoleButton() const { return m_pConsole; }
    wxButton* GetFieldsButton() const { return m_pFields; }
    wxButton* GetCancelSendingButton() const { return m_pCancelSend; }
    wxCheckBox* GetReopenBox() const { return m_pReopen; }
    wxRadioButton* GetChoiceButton(int mode) const { return m_pChoice[mode]; }
    bool IsSending() const { return m_bSending; }
    // The default action, Update, Cancel (no question), Esc (asks before
    // discarding changes) and the cancel shown while sending.
    void Store();
    void StoreWithoutSubmit();
    void Cancel();
    void Escape();
    void CancelSending();
    void EditInConsole();

private:
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    void SetSending(bool sending);
    // Whether a row of the Files list is checked; true without the list.
    bool AnyFileChecked();
    bool Send(bool submit);
    void ApplySubmitOptions();
    // A radio of the unchanged-files choice was chosen.
    void OnSubmitChoice();
    // The submit controls the form, the level and the settings offer.
    void ShowSubmitOptions(bool layout);
    wxButton* MakeButton(int id, uint32_t text);
    void MakeSubmitControls();
    void MakeSendingRow();
    void SetChangeOptionsShown();
    // The sheet's size for the page as built.
    void FitToPage();
    // Ends the form with a close result (not wx's Close).
    void CloseWith(int result);
    void SavePlacement();
    void RestorePlacement();

    CCmd_EditSpec* m_pCommand = nullptr;
    CQxSpecDlg* m_pPage = nullptr;
    wxButton* m_pOk = nullptr;
    wxButton* m_pUpdate = nullptr;
    wxButton* m_pConsole = nullptr;
    wxButton* m_pCancel = nullptr;
    wxButton* m_pFields = nullptr;
    wxCheckBox* m_pReopen = nullptr;
    wxStaticText* m_pChoiceLabel = nullptr;
    wxRadioButton* m_pChoice[3] = {};
    wxStaticText* m_pProgress = nullptr;
    wxButton* m_pCancelSend = nullptr;
    wxSizer* m_pButtonRow = nullptr;
    CCmd_SendSpec* m_pSend = nullptr; // the running store, owned by the runner
    bool m_bSentSubmit = false;
    bool m_bCancelAsked = false;
    int m_Choice = 0; // the unchanged-files mode a submit sends
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    std::unique_ptr<CDialogPlacement> m_pPlacement;
    int m_Type = 0;
    bool m_bSubmit = false;
    bool m_bSaved = false;
    bool m_bModal = false;
    bool m_bSending = false;
    bool m_bListed = false; // in the main window's list of modeless windows
    std::wstring m_RootPreset;
    bool m_bAutoSend = false; // stored as soon as built, not shown unless refused
    bool m_bBuilt = false;
    uintptr_t m_BusTarget = 0;
};
