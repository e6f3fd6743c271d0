// The program's start (the whole InitInstance), ending at the first idle.
#include "CQuorlApp.h"
#include "FirstIdle.h"

class StartupQuorlApp : public CQuorlApp
{
public:
    bool OnIdle(long count) override
    {
        // Idle steps that run inside the start (a nested loop) do not count.
        if (auto* frame = dynamic_cast<wxFrame*>(GetTopWindow()); frame && frame->IsShown())
            ReportFirstIdleAndClose(frame, reported);
        return CQuorlApp::OnIdle(count);
    }

private:
    bool reported = false;
};

wxIMPLEMENT_APP_NO_MAIN(StartupQuorlApp);

int main(int argc, char** argv)
{
    return RunApplication(argc, argv);
}
