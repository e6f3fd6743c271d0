// CCmd_EditSpec: the edit of a server form. Its worker fetches the form
// (through CCmd_Describe on its connection) and the pane that asked
// gets WM_EDITSPEC_DONE; the pane then shows the form sheet
// (CreateSpecDlg), whose page stores the form with its own
// CCmd_SendSpec under this command's key. When the sheet closes
// (EndSpecDlg) the pane gets WM_SPEC_EDIT_DONE (wParam the command,
// lParam the result), gives the key back and deletes the command. Run
// with the hold-lock flag, the command keeps the server lock the whole
// time the form is open. It deletes neither the sheet nor the row.
#pragma once

#include <string>

#include "CCmd_Describe.h"
#include "CQxCommand.h"
#include "CQxSpecSheetApi.h"

class CCmd_EditSpec : public CQxCommand
{
public:
    // Dialog results.
    enum : int
    {
        kIdOk = 1,
        kIdCancel = 2,
        kIdYes = 6,
    };

    explicit CCmd_EditSpec(CGuiClient* shared = nullptr);

    bool Run(int type, const std::wstring& name, CQxRowObject row = {});
    bool RunWithTemplate(int type, const std::wstring& name, const std::wstring& templateName,
                         CQxRowObject row = {});
    bool RunChange(int change, bool submit, bool force, bool option3, bool option4, bool update);

    // The edited Jobs field becomes one quoted word a job. Always true.
    bool QuoteJobsField();

    // User-interface thread, after WM_EDITSPEC_DONE.
    bool CreateSpecDlg(guiplatform::TargetId parent);
    // Called by the sheet when it closes.
    void EndSpecDlg(int result);

    void BeforeRun(bool* done) override;
    bool IsQueueable() override { return true; }

    const std::wstring& GetSpecText() const { return m_EditedText; }
    const std::wstring& GetFormText() const { return m_FormText; }
    void SetFormText(const std::wstring& text) { m_FormText = text; }
    const std::wstring& GetSpecDef() const { return m_SpecDef; }
    const std::wstring& GetEditedDescription() const { return m_EditedDescription; }
    int GetResult() const { return m_Result; }
    int GetType() const { return m_Type; }
    const std::wstring& GetObjectName() const { return m_ObjectName; }
    const std::wstring& GetTemplateName() const { return m_TemplateName; }
    CQxRowObject GetRowObject() const { return m_Row; }
    CQxSpecSheetApi* GetSheet() const { return m_pSheet; }
    bool GetForce() const { return m_Force; }
    bool GetUpdate() const { return m_Update; }
    bool GetSaved() const { return m_Saved; }

    // Written by the panes and the form page.
    bool m_NewName = false;
    bool m_UserFlag = false;
    bool m_NameCheck = false;
    bool m_ClientTemplate = false;
    intptr_t m_NameListView = 0;
    int m_StoredChange = 0;
    std::wstring m_SavedName;
    std::wstring m_PaneText;
    std::wstring m_PresetRoot;
    bool m_PresetRootFlag = false;
    // Set by the form when a stored client form changed the view.
    bool m_ViewChanged = false;

private:
    void PresetRoot();

    std::wstring m_FormText;
    std::wstring m_EditedText;
    std::wstring m_SpecDef;
    std::wstring m_EditedDescription;
    std::wstring m_TemplateName;
    std::wstring m_ObjectName;
    int m_Type = 0;
    int m_Change = 0;
    bool m_Submit = false;
    bool m_Option3 = false;
    bool m_Option4 = false;
    bool m_Force = false;
    bool m_Update = false;
    bool m_Saved = false;
    int m_Result = kIdCancel;
    CQxRowObject m_Row;
    CQxSpecSheetApi* m_pSheet = nullptr;
    guiplatform::TargetId m_Parent = 0;
};
