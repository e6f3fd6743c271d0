// The program's application object with one addition for the exit test:
// once the main loop runs, it starts an asynchronous server command
// ("info") on the connection of its command line, so that the window
// can be closed while that command waits for the server. It reads its
// language module beside the real program.
#include "CCmd_Info.h"
#include "CMsgBox.h"
#include "CQuorlApp.h"
#include "CQxPaneOperations.h"
#include "QxResourceIds.h"

#include <fstream>
#include <mutex>

namespace
{
// One line to the trace file the test reads, from any thread.
void Trace(const char* line)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    if (const char* trace = getenv("QUORL_EXIT_PROBE_TRACE"))
        std::ofstream(trace, std::ios::app) << line << "\n";
}

struct ProbeInfo : CCmd_Info
{
    ~ProbeInfo() override { Trace("command deleted"); }
};

class ExitProbeApp : public CQuorlApp
{
public:
    bool InitInstance() override
    {
        if (!CQuorlApp::InitInstance()) return false;
        // Closing while the command runs asks whether to close now: the
        // probe's user says yes at once.
        SetMsgBoxHook([](CMsgBox&) { return int(IDC_MSGBOX_FIRST); });
        CallAfter(
            [this]
            {
                auto* info = new ProbeInfo;
                info->Init(GetMainWindowTarget(), true);
                Trace("starting");
                if (!info->Run()) delete info;
            });
        return true;
    }
    int ExitInstance() override
    {
        int rc = CQuorlApp::ExitInstance();
        Trace("exit done");
        return rc;
    }

protected:
    std::string ModulePath() const override { return QUORL_BIN_DIR "/quorl"; }
    // The panes stay quiet: the one command the server expects is the
    // probe's own.
    std::unique_ptr<CQxPaneOperations> CreatePaneOperations(CMainFrame& frame) override
    {
        return std::make_unique<CQxPaneOperations>(frame);
    }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(ExitProbeApp);

int main(int argc, char** argv)
{
    return RunApplication(argc, argv);
}
