/*
 * Runs a self-drawn button from a handful of flags: input handlers set them and request a repaint,
 * and Draw turns them into a picture. A press on the main part sets m_bPushed and captures the
 * mouse; the release clears the flags first and then lets Click send its event. A press on the
 * arrow goes to DropDown instead, which queues a command for the parent and leaves m_bDropped set.
 * Space imitates the mouse press, with m_bSpaceDown tying its release to its press.
 */
#include "CCoolButton.h"

#include "CommandIds.h"
#include "QxResourceIds.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

// Lets wx create the button by class name through the default constructor; Create must then be
// called before it is used.
wxIMPLEMENT_DYNAMIC_CLASS(CCoolButton, wxControl);

CCoolButton::CCoolButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, long style)
{
    Create(parent, id, label, pos, size, style);
}

bool CCoolButton::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, long style)
{
    // The control draws its own frame, hence no border. wxWANTS_CHARS brings keys such as Tab to
    // OnKeyDown, which therefore has to do the navigation itself.
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE | wxWANTS_CHARS))
        return false;
    SetLabel(label);
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Comes after the label and font, because DoGetBestSize measures both to fill in any default
    // dimension.
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &CCoolButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CCoolButton::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click, not as a left-down; without this
    // binding it would be lost.
    Bind(wxEVT_LEFT_DCLICK, &CCoolButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CCoolButton::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CCoolButton::OnMotion, this);
    Bind(wxEVT_ENTER_WINDOW, &CCoolButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &CCoolButton::OnLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CCoolButton::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CCoolButton::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CCoolButton::OnKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &CCoolButton::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CCoolButton::OnFocus, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CCoolButton::OnSysColourChanged, this);
    return true;
}

wxSize CCoolButton::DoGetBestSize() const
{
    wxClientDC dc(const_cast<CCoolButton*>(this));
    dc.SetFont(GetFont());
    const wxSize text = dc.GetTextExtent(GetLabelText());
    // Padding plus the strip: a text of 40 by 13 gives 40 + 16 + 16 + 8 = 80 by 25.
    return wxSize(text.x + 16 + kArrowWidth + 8, text.y + 12);
}

bool CCoolButton::SetDropDownIds(uint32_t, uint32_t dropDownCmd)
{
    m_nDropDownCmd = dropDownCmd;
    return true;
}

void CCoolButton::ResetDropDownState()
{
    // May be called at any time: with neither flag set nothing changes and nothing is repainted.
    if (m_bPushed)
    {
        m_bPushed = false;
        Refresh();
    }
    if (m_bDropped)
    {
        m_bDropped = false;
        Refresh();
    }
}

void CCoolButton::PostCommand(uint32_t logical)
{
    wxWindow* parent = GetParent();
    if (!parent) return;
    // Allocated on the heap because QueueEvent takes ownership; it must not be deleted or touched
    // after that call.
    wxCommandEvent* event = new wxCommandEvent(wxEVT_MENU, guiplatform::CommandIds::ToWx(logical));
    event->SetEventObject(this);
    parent->GetEventHandler()->QueueEvent(event);
}

bool CCoolButton::DropDown()
{
    if (!m_nDropDownCmd) return false;
    // The command is only queued, so the flag is set and Update has painted the dropped strip
    // before the parent handles it.
    PostCommand(m_nDropDownCmd);
    m_bDropped = true;
    Refresh();
    Update();
    return true;
}

bool CCoolButton::IsOnArrow(const wxPoint& point) const
{
    if (!m_nDropDownCmd) return false;
    const wxSize size = GetSize();
    // The right and bottom bounds are exclusive: at a width of 100 the strip covers x from 84 to
    // 99.
    return point.x >= size.x - kArrowWidth && point.x < size.x && point.y >= 0 && point.y < size.y;
}

void CCoolButton::SetDefault(bool isDefault)
{
    m_bDefault = isDefault;
    // Clearing the flag changes only the drawing; the top-level window keeps its default item.
    if (isDefault)
        if (wxTopLevelWindow* tlw = wxDynamicCast(wxGetTopLevelParent(this), wxTopLevelWindow))
            tlw->SetDefaultItem(this);
    Refresh();
}

void CCoolButton::SetThemed(bool themed)
{
    m_bThemed = themed;
    Refresh();
}

void CCoolButton::Click()
{
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    // Handlers run before this returns, so both callers finish their own state changes first and
    // do nothing afterwards.
    ProcessWindowEvent(event);
}

// ---- input

void CCoolButton::OnLeftDown(wxMouseEvent& event)
{
    if (!IsEnabled()) return;
    SetFocus();
    // While dropped, a press anywhere on the button only closes the strip. It starts no push, so
    // its release does not click.
    if (m_bDropped)
    {
        m_bDropped = false;
        Refresh();
        return;
    }
    if (IsOnArrow(event.GetPosition()))
    {
        DropDown(); // no press, so no click
        return;
    }
    m_bPushed = true;
    // Capture brings the release here even when it happens outside the button. The test avoids
    // capturing twice.
    if (!HasCapture()) CaptureMouse();
    Refresh();
}

void CCoolButton::OnLeftUp(wxMouseEvent& event)
{
    // Saved first, because the reset clears the flag that decides about the click.
    const bool wasPushed = m_bPushed;
    ResetDropDownState();
    if (HasCapture()) ReleaseMouse();
    if (wasPushed && wxRect(GetSize()).Contains(event.GetPosition())) Click();
}

void CCoolButton::OnMotion(wxMouseEvent& event)
{
    // Dragging off the button cancels the press for good: moving back does not set m_bPushed
    // again, so the release does not click.
    if (m_bPushed && wxFindWindowAtPoint(ClientToScreen(event.GetPosition())) != this)
    {
        m_bPushed = false;
        Refresh();
    }
    // Covers motion that arrives without an enter event before it, so the hot look still appears.
    if (!m_bTracking)
    {
        m_bTracking = true;
        m_bHover = true;
        Refresh();
    }
    event.Skip();
}

void CCoolButton::OnEnter(wxMouseEvent& event)
{
    m_bTracking = true;
    m_bHover = true;
    Refresh();
    event.Skip();
}

void CCoolButton::OnLeave(wxMouseEvent& event)
{
    m_bTracking = false;
    m_bHover = false;
    Refresh(false);
    event.Skip();
}

void CCoolButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // wx demands a handler for lost capture from any window that captures the mouse. The capture
    // is already gone here, so there is nothing to release.
    ResetDropDownState();
}

void CCoolButton::OnKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (code == WXK_DOWN && event.AltDown())
    {
        DropDown();
        event.Skip();
        return;
    }
    // Key-down events report letters in upper case whatever the Shift state. Alt is excluded
    // because AltGr can arrive as Ctrl+Alt.
    if (code == 'F' && event.ControlDown() && !event.AltDown())
    {
        PostCommand(ID_FRAME_FIND);
        return;
    }
    if (code == WXK_F3)
    {
        PostCommand(event.ShiftDown() ? ID_FRAME_FIND_PREVIOUS : ID_FRAME_FIND_NEXT);
        return;
    }
    if (code == WXK_SPACE && !event.HasAnyModifiers())
    {
        // Key repeat merely sets the flags again; the click waits for the key's release.
        m_bSpaceDown = m_bPushed = true;
        Refresh();
        return;
    }
    if (code == WXK_TAB)
    {
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                                   : wxNavigationKeyEvent::IsForward);
        return;
    }
    event.Skip();
}

void CCoolButton::OnKeyUp(wxKeyEvent& event)
{
    // A Space pressed in another control and released here does not click, since m_bSpaceDown was
    // never set.
    if (event.GetKeyCode() == WXK_SPACE && m_bSpaceDown)
    {
        m_bSpaceDown = false;
        ResetDropDownState();
        Click();
        return;
    }
    event.Skip();
}

void CCoolButton::OnFocus(wxFocusEvent& event)
{
    // Draw reads HasFocus, so gaining and losing focus both need a repaint.
    Refresh();
    event.Skip();
}

void CCoolButton::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    Refresh();
    event.Skip();
}

// ---- drawing

void CCoolButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void CCoolButton::DrawClassicFrame(wxDC& dc, const wxRect& r)
{
    // The raised push-button frame: light top and left, dark bottom and
    // right, a shadow line inside the dark edge.
    const auto line = [&](const wxColour& c, int x1, int y1, int x2, int y2)
    {
        dc.SetPen(wxPen(c));
        dc.DrawLine(x1, y1, x2, y2);
    };
    const int l = r.GetLeft(), t = r.GetTop(), ri = r.GetRight(), b = r.GetBottom();
    line(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT), l, t, ri, t);
    line(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT), l, t, l, b);
    // DrawLine leaves out its end point, so one pixel is added to reach the bottom right corner.
    line(*wxBLACK, l, b, ri + 1, b);
    line(*wxBLACK, ri, t, ri, b);
    line(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), l + 1, b - 1, ri, b - 1);
    line(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), ri - 1, t + 1, ri - 1, b - 1);
}

void CCoolButton::Draw(wxDC& dc)
{
    const wxRect item(GetClientSize());
    const bool disabled = !IsEnabled();
    const bool focused = HasFocus();
    // A pushed button shifts its caption and triangle by this one pixel down and right.
    const int p = m_bPushed ? 1 : 0;
    wxRendererNative& renderer = wxRendererNative::Get();
    dc.SetFont(GetFont());
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();

    wxRect text;
    if (m_bThemed)
    {
        int flags = 0;
        // One look is chosen, hot before default before pressed; disabled is then added to
        // whichever it was.
        if (m_bHover)
            flags |= wxCONTROL_CURRENT;
        else if (m_bDefault)
            flags |= wxCONTROL_ISDEFAULT;
        else if (m_bPushed)
            flags |= wxCONTROL_PRESSED;
        if (disabled) flags |= wxCONTROL_DISABLED;
        renderer.DrawPushButton(this, dc, item, flags);
        const wxRect content = item.Deflate(3, 3);
        text = content;
        // With the strip dropped the main part stays still, since only the strip is shown pressed.
        if (!m_bDropped) text.Offset(p, p);
        text.width -= kArrowWidth;
        if ((focused || m_bPushed) && !m_bDropped) renderer.DrawFocusRect(this, dc, content);
    }
    else
    {
        text = item.Deflate(4, 4);
        if (!m_bDropped) text.Offset(p, p);
        text.width -= kArrowWidth;
        // The raised frame is left out for a plain push, which gets the flat black frame below
        // instead.
        if (!(m_bPushed && !m_bDropped)) DrawClassicFrame(dc, item);
        if ((m_bPushed && !disabled) || focused || m_bPushed)
        {
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(item);
            if (m_bPushed && !m_bDropped)
            {
                // Pressed: the frame is flat, the shadow inside.
                dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
                dc.DrawRectangle(item.Deflate(1, 1));
            }
            if (!m_bDropped) renderer.DrawFocusRect(this, dc, text);
        }
    }

    // The caption.
    wxRect caption = text;
    caption.x += 2;
    caption.width -= 2;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString label = GetLabelText();
    if (disabled)
    {
        // Disabled text looks engraved: a copy in the window colour lies one pixel down and right,
        // and the grey text must be drawn after it to stay on top.
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        wxRect shadow = caption;
        shadow.Offset(1, 1);
        dc.DrawLabel(label, shadow, wxALIGN_CENTER);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    }
    else
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.DrawLabel(label, caption, wxALIGN_CENTER);

    // The drop-down strip: separator, then the triangle, in whole pixels
    // (filled one-pixel rectangles; lines would be smoothed at their ends).
    const auto pixels = [&](const wxColour& colour, int x, int y, int w, int h)
    {
        // Without a pen the rectangle fills exactly w by h pixels; an outline would add its own
        // colour.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(x, y, w, h);
    };
    const wxRect a = item.Deflate(2, 2);
    // GetRight is inclusive, hence the + 1: in an 80-pixel button a ends at 77 and the separator
    // stands at 62.
    const int x = a.GetRight() + 1 - kArrowWidth;
    pixels(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), x, a.GetTop(), 1, a.height);
    pixels(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT), x + 1, a.GetTop(), 1, a.height);
    const int cx = x + 8 + p;
    const int cy = (a.GetTop() + a.GetBottom() + 1) / 2 + p;
    const wxColour rows =
        wxSystemSettings::GetColour(disabled ? wxSYS_COLOUR_GRAYTEXT : wxSYS_COLOUR_WINDOWTEXT);
    // Rows widen upwards from the tip: 3, 5 and 7 pixels at one, two and three pixels above cy.
    for (int row = 1; row <= 3; ++row)
        pixels(rows, cx - row, cy - row, 2 * row + 1, 1);
    // The tip stays black, disabled or not.
    pixels(*wxBLACK, cx, cy, 1, 1);
    if (m_bDropped && !disabled)
    {
        // A sunken edge around the strip.
        const wxRect strip(x - 1, a.GetTop() - 1, kArrowWidth + 2, a.height + 2);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // Dark at top and left, light at bottom and right: the reverse of the raised frame, so the
        // strip looks pressed in.
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.DrawLine(strip.GetLeft(), strip.GetTop(), strip.GetRight(), strip.GetTop());
        dc.DrawLine(strip.GetLeft(), strip.GetTop(), strip.GetLeft(), strip.GetBottom());
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
        dc.DrawLine(strip.GetLeft(), strip.GetBottom(), strip.GetRight() + 1, strip.GetBottom());
        dc.DrawLine(strip.GetRight(), strip.GetTop(), strip.GetRight(), strip.GetBottom());
    }
}
