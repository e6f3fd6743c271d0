#include "CQxOptionsPageHost.h"

#include "CQxOptionsPage.h"

CQxOptionsPageHost::CQxOptionsPageHost(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    Bind(wxEVT_SIZE, &CQxOptionsPageHost::OnSize, this);
}

bool CQxOptionsPageHost::ShowPage(CQxOptionsPage& page)
{
    wxWindow* w = page.Create(this);
    if (!w) return false;
    if (m_pShown && m_pShown.get() != w) m_pShown->Hide();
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
