// CQxModelessDlg: the base of a modeless dialog under an owner window
// that runs nothing itself. It answers the owner's bus target with one
// reply message (wParam 1 with lParam 0 to run, 1 to preview; 2 after
// Cancel or the close box) and the owner then ends it (DestroyWindow),
// through the window host's ModelessClosed. Its place is kept under the
// name the dialog gives.
//
// User-interface thread only.
#pragma once

#include "CDialogPlacement.h"
#include "MessageBus.h"

#include <wx/dialog.h>

#include <cstdint>
#include <memory>

class CQxPlacedDialog;

class CQxModelessDlg : public wxDialog
{
public:
    ~CQxModelessDlg() override;

    // The owner's answer to the reply; also after a failed Create.
    void DestroyWindow();
    // Cancel: the reply 2.
    void OnCancel();

protected:
    CQxModelessDlg(wxWindow* owner, const wchar_t* placementName);

    // Loads the template under the owner, hides the help button (the
    // program has no help file on this platform) and takes Cancel and
    // the close box; false when the template does not load.
    bool LoadModeless(uint32_t templateId);
    // Last in the dialog's set-up: fitted, no smaller than that, placed.
    void FitAndPlace();
    // Tells the host of the window, puts it at its kept place and shows it.
    void ShowModeless();
    // Keeps the place and replies 1, with lParam 1 for a preview.
    void ReplyFinished(bool preview);
    // The message the reply goes with.
    virtual uint32_t ReplyMessage() const = 0;

private:
    void Reply(uintptr_t button, intptr_t lParam);
    void OnClose(wxCloseEvent& event);

    wxWindow* m_pOwner;
    const wchar_t* m_PlacementName;
    guiplatform::TargetId m_OwnerTarget = 0;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    CDialogPlacement m_Placement;
};
