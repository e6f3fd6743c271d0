// IQxIntegrateDialog: the modeless integrate dialog as the depot pane
// drives it. The pane sets it up, gives it the specs of its selection and
// creates it; the dialog posts WM_INTEGRATE_SPECS_CHOSEN to its report
// window (wParam IDC_INTEG_RUN for integrate or preview,
// IDC_INTEG_OTHER_BRANCH to choose another branch, 0 for close) and the
// pane reads its choices back. EnableButtons stands for
// WM_ENABLE_BUTTONS.
#pragma once

#include "CCmd_Integrate.h"
#include "MessageBus.h"

#include <string>
#include <vector>

class IQxIntegrateDialog
{
public:
    virtual ~IQxIntegrateDialog() = default;

    // Set up before Create.
    virtual void SetCallerValue(int value) = 0;
    virtual void SetPresetOptions(bool preset) = 0;
    virtual void SetOpenedByDepotPane(bool depotPane) = 0;
    virtual void SetBranchMode(bool branchMode, const std::wstring& branch) = 0;
    virtual void SetRequestKind(int kind) = 0;
    virtual void SetReportTo(guiplatform::TargetId target) = 0;
    virtual void SetChangelistList(const std::vector<std::wstring>& choices) = 0;
    virtual void SetChange(int change) = 0;
    // False (the dialog shows why) when the specs have no common parent.
    virtual bool SetSpecsFromSelection(const std::vector<std::wstring>& specs) = 0;
    // Makes and shows the window; false when it cannot.
    virtual bool Create() = 0;

    // Read back after its button.
    virtual std::vector<std::wstring> GetSourceSpecs() const = 0;
    virtual std::vector<std::wstring> GetTargetSpecs() const = 0;
    virtual int GetChangeNumber() const = 0;
    virtual std::wstring GetBranchOrTarget() const = 0;
    // The two texts of the dialog (the revision range and the source
    // root the integrate reads).
    virtual std::wstring GetRevRangeText() const = 0;
    virtual std::wstring GetSourceRootText() const = 0;
    // Its options; preview, rename (delete source) and change included.
    virtual CQxIntegOptions GetOptions() const = 0;
    virtual bool GetSyncFirst() const = 0;
    // The changelist the dialog made for this run (0: none), and
    // forgetting it.
    virtual int GetCreatedChange() const = 0;
    virtual void ClearCreatedChange() = 0;

    virtual void EnableButtons(bool enable) = 0;
    // Destroys the window; the object may then be deleted.
    virtual void DestroyDialog() = 0;
};
