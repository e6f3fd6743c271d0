/*
 * Swaps page windows inside one panel: ShowPage has the page make its window, hides the one shown
 * before, grows the dialog if needed and stretches the new window over the client area. OnSize
 * keeps it stretched. The shown window is a weak reference, so a page destroyed meanwhile counts
 * as none.
 */
#include "CQxOptionsPageHost.h"

#include "CQxOptionsPage.h"

#include <wx/toplevel.h>

#include <algorithm>

CQxOptionsPageHost::CQxOptionsPageHost(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    Bind(wxEVT_SIZE, &CQxOptionsPageHost::OnSize, this);
}

bool CQxOptionsPageHost::ShowPage(CQxOptionsPage& page)
{
    wxWindow* w = page.Create(this);
    if (!w) return false;
    if (m_pShown && m_pShown.get() != w) m_pShown->Hide();
    // A page larger than the host widens the dialog once, so nothing of it
    // is cut off.
    const wxSize have = GetClientSize(), best = w->GetBestSize();
    if (best.x > have.x || best.y > have.y)
    {
        // Each direction keeps the larger value: a 400x300 host and a 350x420 page give a minimum
        // of 400x420.
        SetMinSize(wxSize(std::max(have.x, best.x), std::max(have.y, best.y)));
        if (wxWindow* top = wxGetTopLevelParent(this))
        {
            top->Layout();
            top->Fit();
        }
    }
    w->SetSize(GetClientSize());
    w->Show();
    m_pShown = w;
    return true;
}

void CQxOptionsPageHost::HidePage(CQxOptionsPage& page)
{
    wxWindow* w = page.GetWindow();
    if (!w) return;
    w->Hide();
    if (m_pShown.get() == w) m_pShown = nullptr;
}

void CQxOptionsPageHost::OnSize(wxSizeEvent& event)
{
    if (m_pShown) m_pShown->SetSize(GetClientSize());
    event.Skip();
}
