// CQxOptionsPageHost: the right side of the preferences dialog. It holds
// the page windows, shows at most one of them over its whole area and
// may show none (a tree book cannot). Window thread only.
#pragma once

#include <wx/panel.h>
#include <wx/weakref.h>

class CQxOptionsPage;

class CQxOptionsPageHost : public wxPanel
{
public:
    explicit CQxOptionsPageHost(wxWindow* parent);

    // Makes the page's window on its first showing and shows it alone;
    // false when the window cannot be made (nothing is shown then).
    bool ShowPage(CQxOptionsPage& page);
    // Hides the page's window (when it has one).
    void HidePage(CQxOptionsPage& page);
    // The page window shown now; null for none.
    wxWindow* GetShownWindow() const { return m_pShown.get(); }

private:
    void OnSize(wxSizeEvent& event);

    wxWeakRef<wxWindow> m_pShown;
};
