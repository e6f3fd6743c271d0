// CIntegFileSpecPage: the modeless integrate dialog (template 316). The
// user states the source and target specs (mode 0), or the specs of one
// side of a branch (mode 1) or only the branch's options (mode 2), the
// changelist and, through the options sheet, the options and the range.
// It never integrates itself: Integrate and Preview check the input and
// post WM_INTEGRATE_SPECS_CHOSEN to the owner, which reads the values back
// and closes the dialog or enables it again. The window belongs to wx;
// this object drives it and lives as long as its owner keeps it.
// Window thread only.
#pragma once

#include "CDialogPlacement.h"
#include "IQxIntegrateDialog.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

class CQxEditBox;
class CQxPlacedDialog;

class CIntegFileSpecPage : public IQxIntegrateDialog
{
public:
    enum
    {
        kModeFileSpecs = 0,
        kModeBranchChosen = 1,
        kModeBranchGiven = 2
    };

    explicit CIntegFileSpecPage(wxWindow* owner);
    ~CIntegFileSpecPage() override;

    void SetCallerValue(int value) override { m_bFixedDirection = value != 0; }
    void SetPresetOptions(bool preset) override;
    void SetOpenedByDepotPane(bool) override {}
    void SetBranchMode(bool branchMode, const std::wstring& branch) override;
    void SetRequestKind(int kind) override { m_Mode = m_RequestedMode = kind; }
    void SetReportTo(guiplatform::TargetId target) override { m_ReportTo = target; }
    void SetChangelistList(const std::vector<std::wstring>& choices) override;
    void SetChange(int change) override { m_OpenerChange = change; }
    bool SetSpecsFromSelection(const std::vector<std::wstring>& specs) override;
    bool Create() override;

    // The lists hold the lines in reverse order (the owner turns them).
    std::vector<std::wstring> GetSourceSpecs() const override;
    std::vector<std::wstring> GetTargetSpecs() const override;
    int GetChangeNumber() const override;
    std::wstring GetBranchOrTarget() const override;
    std::wstring GetRevRangeText() const override { return m_RevRange; }
    std::wstring GetSourceRootText() const override { return m_CommonParent; }
    CQxIntegOptions GetOptions() const override;
    bool GetSyncFirst() const override { return m_SyncFirst != 0; }
    int GetCreatedChange() const override { return m_NewChange; }
    void ClearCreatedChange() override { m_NewChange = 0; }
    void EnableButtons(bool enable) override;
    void DestroyDialog() override;

    // The lines of text, each put at the head (so in reverse order),
    // carriage returns dropped. badSpec: the first line holding "//"
    // after its first two characters, empty when none.
    static std::vector<std::wstring> SplitSpecs(const std::wstring& text, std::wstring& badSpec);
    // The range text of the two ends (kinds 0 none/head, 1 revision,
    // 2 a value after an at sign); empty when both kinds are 0.
    static std::wstring BuildRange(int fromKind, const std::wstring& from, int toKind,
                                   const std::wstring& to);
    // Checks the input as Integrate and Preview do; false (after telling
    // the user) leaves the dialog as it is.
    bool ValidateSpecs();

    wxDialog* GetWindow() const { return m_pWnd.get(); }
    int GetMode() const { return m_Mode; }
    bool GetSourceSpecFlag() const { return m_SourceSpecFlag != 0; }

    // The options, with their starting values from the settings.
    int m_NoCopy = 0, m_PermitDelReadd = 0, m_DelReaddType = 2, m_BaselessMerge = 0;
    int m_PassThrough = 0, m_PropagateTypes = 0, m_BaseViaDelReadd = 0, m_Force = 0;
    int m_ForceDirect = 0, m_DeleteSource = 0, m_SyncFirst = 1, m_Reverse = 0;
    // The revision range's two ends and the range page's type indexes.
    std::wstring m_FromText, m_ToText;
    int m_FromKind = 0, m_ToKind = 0, m_FromTypeIndex = 0, m_ToTypeIndex = 0;

private:
    void ReadControls() const;
    void WriteControls();
    void FillChangelistCombo();
    void DescribeBranch();
    void SetSpecDirection(int sourceSide);
    bool ConfirmWholeBranch();
    void OnRun(bool preview);
    void OnOptions();
    void OnCancel();
    void OnOtherBranch();
    void Post(uintptr_t button);
    wxWindow* Control(uint32_t id) const;
    // The size of the template's place for the box id; the default size
    // without a place.
    wxSize HolderSize(uint32_t id) const;
    // Puts control where the template holds a place for the box id, or,
    // without a control, takes the place away.
    void PlaceBox(uint32_t id, wxWindow* control) const;
    void Show(uint32_t id, bool show) const;
    void Enable(uint32_t id, bool enable) const;
    int Warn(uint32_t id, unsigned icon, const std::vector<wxString>& inserts = {}) const;

    wxWindow* m_pOwner;
    wxWeakRef<wxDialog> m_pWnd;
    wxEvtHandler m_Events;
    CQxEditBox* m_pTargetEdit = nullptr;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    CDialogPlacement m_Placement;
    guiplatform::TargetId m_ReportTo = 0;

    // The texts of the fields; the read-back fills them from the window.
    mutable std::wstring m_SourceText, m_TargetText, m_BranchSideText;
    mutable int m_ReverseCheck = 0;
    std::wstring m_BranchView, m_Branch, m_CommonParent, m_BadSpec, m_RevRange;
    mutable std::vector<std::wstring> m_SourceList, m_TargetList;
    std::vector<std::wstring> m_ChangeList;
    mutable int m_ChangeNumber = 0;
    mutable int m_NewChange = 0;
    int m_Preview = 0;
    int m_Mode = 0, m_RequestedMode = 0;
    int m_OpenerChange = 0;
    int m_SourceSpecFlag = 0;
    // Branch modes: 1 the specs are on the source side, 0 the target side.
    int m_SourceSide = 0;
    bool m_bMoved = false;
    bool m_bInitialized = false, m_bBranchMode = false, m_bPreset = false;
    bool m_bPreviewInProgress = false, m_bFixedDirection = false;
};
