// The yardstick: a bare wxFrame program, ending at the first idle.
#include "FirstIdle.h"

#include <wx/app.h>

class BareApp : public wxApp
{
public:
    bool OnInit() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(900, 600));
        frame->Show();
        Bind(wxEVT_IDLE,
             [this](wxIdleEvent& e)
             {
                 ReportFirstIdleAndClose(frame, reported);
                 e.Skip();
             });
        return true;
    }

private:
    wxFrame* frame = nullptr;
    bool reported = false;
};

wxIMPLEMENT_APP(BareApp);
