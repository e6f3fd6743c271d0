// CQxPlacedDialog: a top-level window as CDialogPlacement places it.
// GTK keeps no normal rectangle for a maximised or minimised window, so
// this keeps the last one the window had from its size and move events.
#pragma once

#include "CQxPlacementWindow.h"

#include <wx/toplevel.h>

class CQxPlacedDialog : public CQxPlacementWindow
{
public:
    explicit CQxPlacedDialog(wxTopLevelWindow* window);
    ~CQxPlacedDialog() override;
    CQxPlacedDialog(const CQxPlacedDialog&) = delete;
    CQxPlacedDialog& operator=(const CQxPlacedDialog&) = delete;

    Rect GetWindowRect() const override;
    bool GetNormalRect(Rect& rect) const override;
    void SetNormalRect(const Rect& rect) override;
    Screen GetScreen() const override;

    // A scroll bar's height when the system gives none.
    static constexpr int kScrollBarFallback = 17;

private:
    void Record(wxEvent& event);

    wxTopLevelWindow* m_pWindow;
    wxRect m_rcNormal;
};
