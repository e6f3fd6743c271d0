// CCoolButton: a push button with a drop-down strip, the 16 pixels at
// its right edge marked by a separator and a small triangle. A click on
// the main part is an ordinary click (wxEVT_BUTTON); a press on the
// strip, or Alt+Down, posts the drop-down command to the parent instead
// (a wxEVT_MENU with the command's wx id) and shows the strip pressed
// until the parent calls ResetDropDownState (after its menu closed) or
// the next release. With a drop-down command of 0 the strip is part of
// the button.
//
// Drawn by the control itself: the themed look through wxRendererNative
// (hot, default, pressed, normal), or the classic look (face colour,
// raised frame, black frame when pushed or focused). Ctrl+F, F3 and
// Shift+F3 post the frame's find commands to the parent.
//
// User-interface thread only.
#pragma once

#include <wx/control.h>

#include <cstdint>

class CCoolButton : public wxControl
{
public:
    static constexpr int kArrowWidth = 16;

    CCoolButton() = default;
    CCoolButton(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0);

    // The button's own logical id and the logical drop-down command;
    // always true.
    bool SetDropDownIds(uint32_t buttonId, uint32_t dropDownCmd);
    void ResetDropDownState();
    // Posts the drop-down command; false without one.
    bool DropDown();
    // point in client coordinates.
    bool IsOnArrow(const wxPoint& point) const;
    // The dialog's default button (drawn defaulted in the themed look).
    void SetDefault(bool isDefault = true);
    // The themed look (the default) or the classic one.
    void SetThemed(bool themed);

    bool AcceptsFocus() const override { return IsEnabled(); }
    // Paints the button as it is into dc (the paint handler's work).
    void Draw(wxDC& dc);

    bool m_bPushed = false;
    bool m_bDropped = false;
    bool m_bDefault = false;
    uint32_t m_nDropDownCmd = 0;
    bool m_bThemed = true;
    bool m_bHover = false;
    bool m_bTracking = false;

protected:
    wxSize DoGetBestSize() const override;

private:
    void DrawClassicFrame(wxDC& dc, const wxRect& rect);
    void PostCommand(uint32_t logical);
    void Click();

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);

    bool m_bSpaceDown = false;

    wxDECLARE_DYNAMIC_CLASS(CCoolButton);
};
