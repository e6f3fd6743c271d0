// CQxIntegrateStandIn: a plain integrate dialog behind IQxIntegrateDialog
// until the real one comes: the source specs, the target (or the branch),
// the changelist, preview, delete source and sync first, and the buttons
// Integrate, Preview, Other Branch (branch mode) and Close. The window
// belongs to its owner; this object only drives it.
#pragma once

#include "IQxIntegrateDialog.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

class wxCheckBox;
class wxComboBox;
class wxTextCtrl;

class CQxIntegrateStandIn : public IQxIntegrateDialog
{
public:
    explicit CQxIntegrateStandIn(wxWindow* owner) : m_pOwner(owner) {}
    ~CQxIntegrateStandIn() override;

    void SetCallerValue(int value) override { m_CallerValue = value; }
    void SetPresetOptions(bool preset) override { m_bPreset = preset; }
    void SetOpenedByDepotPane(bool) override {}
    void SetBranchMode(bool branchMode, const std::wstring& branch) override;
    void SetRequestKind(int kind) override { m_RequestKind = kind; }
    void SetReportTo(guiplatform::TargetId target) override { m_ReportTo = target; }
    void SetChangelistList(const std::vector<std::wstring>& choices) override;
    void SetChange(int change) override { m_Change = change; }
    bool SetSpecsFromSelection(const std::vector<std::wstring>& specs) override;
    bool Create() override;

    std::vector<std::wstring> GetSourceSpecs() const override;
    std::vector<std::wstring> GetTargetSpecs() const override;
    int GetChangeNumber() const override;
    std::wstring GetBranchOrTarget() const override;
    std::wstring GetRevRangeText() const override { return std::wstring(); }
    std::wstring GetSourceRootText() const override { return m_SourceRoot; }
    CQxIntegOptions GetOptions() const override;
    bool GetSyncFirst() const override;
    int GetCreatedChange() const override { return 0; }
    void ClearCreatedChange() override {}
    void EnableButtons(bool enable) override;
    void DestroyDialog() override;

    wxDialog* GetWindow() const { return m_pWindow.get(); }
    // The common folder of specs without its trailing separator; empty
    // when they share none below the depot root.
    static std::wstring CommonParent(const std::vector<std::wstring>& specs);

private:
    void Report(int button, bool preview);

    wxWindow* m_pOwner;
    wxWeakRef<wxDialog> m_pWindow;
    wxTextCtrl* m_pSources = nullptr;
    wxTextCtrl* m_pTarget = nullptr;
    wxComboBox* m_pChange = nullptr;
    wxCheckBox* m_pDeleteSource = nullptr;
    wxCheckBox* m_pSyncFirst = nullptr;
    std::vector<wxWindow*> m_Buttons;
    std::vector<std::wstring> m_Specs, m_Choices;
    std::wstring m_Branch, m_SourceRoot;
    guiplatform::TargetId m_ReportTo = 0;
    int m_CallerValue = 0, m_RequestKind = 0, m_Change = 0;
    bool m_bPreset = false, m_bBranchMode = false, m_bPreview = false;
};
