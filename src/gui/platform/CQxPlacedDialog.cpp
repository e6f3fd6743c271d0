/*
 * Adapts a wx top-level window to the placement interface and remembers its last normal rectangle.
 * Size and move events bound in the constructor refresh that rectangle through Record,
 * GetNormalRect reports it, and SetNormalRect replaces it and moves the window. The destructor
 * unbinds from the window, so the window must still exist then.
 */
#include "CQxPlacedDialog.h"

#include <wx/display.h>
#include <wx/settings.h>

namespace
{
CQxPlacementWindow::Rect FromWx(const wxRect& r)
{
    // Right and bottom lie one past the last pixel, unlike wxRect::GetRight: left 10 and width 100
    // give 110.
    return {r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()};
}
} // namespace

CQxPlacedDialog::CQxPlacedDialog(wxTopLevelWindow* window) : m_pWindow(window)
{
    m_rcNormal = window->GetRect();
    window->Bind(wxEVT_SIZE, &CQxPlacedDialog::Record, this);
    window->Bind(wxEVT_MOVE, &CQxPlacedDialog::Record, this);
}

CQxPlacedDialog::~CQxPlacedDialog()
{
    m_pWindow->Unbind(wxEVT_SIZE, &CQxPlacedDialog::Record, this);
    m_pWindow->Unbind(wxEVT_MOVE, &CQxPlacedDialog::Record, this);
}

void CQxPlacedDialog::Record(wxEvent& event)
{
    event.Skip();
    if (!m_pWindow->IsMaximized() && !m_pWindow->IsIconized()) m_rcNormal = m_pWindow->GetRect();
}

CQxPlacementWindow::Rect CQxPlacedDialog::GetWindowRect() const
{
    return FromWx(m_pWindow->GetRect());
}

bool CQxPlacedDialog::GetNormalRect(Rect& rect) const
{
    if (!m_rcNormal.width || !m_rcNormal.height) return false;
    rect = FromWx(m_rcNormal);
    return true;
}

void CQxPlacedDialog::SetNormalRect(const Rect& rect)
{
    if (m_pWindow->IsIconized()) m_pWindow->Iconize(false);
    if (m_pWindow->IsMaximized()) m_pWindow->Maximize(false);
    // Stored after the window is restored, so that events sent while restoring do not overwrite
    // the new rectangle.
    m_rcNormal = wxRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    m_pWindow->SetSize(m_rcNormal);
}

CQxPlacementWindow::Screen CQxPlacedDialog::GetScreen() const
{
    Screen screen;
    const wxRect primary = wxDisplay(0u).GetGeometry();
    screen.width = primary.width;
    screen.height = primary.height;
    screen.monitors = std::max(1, int(wxDisplay::GetCount()));
    const int scroll = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, m_pWindow);
    // GetMetric gives -1 for a metric it does not know.
    screen.hScrollHeight = scroll > 0 ? scroll : kScrollBarFallback;
    return screen;
}
