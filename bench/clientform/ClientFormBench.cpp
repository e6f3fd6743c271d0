// bench_clientform [clients] [rounds]: the clients pane's form path, from
// the edit command's reply (WM_EDITSPEC_DONE, the client form fetched from
// the test server) to the form sheet painted on the screen, in a clients
// pane listing 100 000 clients and in one listing none, alternating in
// every round. Prints the median milliseconds of each and their ratio
// (the pane's look-ups of the client among its rows are linear; the goal
// is at most 2). Without a display it runs itself under xvfb-run.
#include "../DepotBenchSupport.h"
#include "../WxBench.h"
#include "CClientListCtrl.h"
#include "CCmd_Clients.h"
#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CQxClient.h"
#include "CQxSpecSheet.h"
#include "CQxSpecSheetApi.h"
#include "QxResourceIds.h"

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>

using namespace depotbench;

namespace
{
// A load of clients as the server's reply hands them over; ws among them.
std::unique_ptr<CCmd_Clients> MakeClients(int count)
{
    auto command = std::make_unique<CCmd_Clients>();
    for (int i = 0; i < count; ++i)
    {
        const unsigned k = unsigned(i) * 2654435761u;
        auto client = std::make_unique<CQxClient>();
        const std::wstring name = i == count / 2 ? L"ws" : L"client" + std::to_wstring(k);
        client->Create(name, L"user" + std::to_wstring(k % 97), L"",
                       L"2026/12/" + std::to_wstring(10 + k % 18),
                       L"/home/ws/" + std::to_wstring(k % 100003),
                       L"Created by user" + std::to_wstring(k % 89));
        command->GetList().push_back(std::move(client));
    }
    return command;
}

// The sheet on the screen, null while there is none.
CQxSpecSheet* ShownSheet()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* sheet = dynamic_cast<CQxSpecSheet*>(w); sheet && sheet->IsShown()) return sheet;
    return nullptr;
}

// One pass of the path in pane: the form fetched (not timed), handed to
// the pane as its reply, the sheet painted; then cancelled. -1 on failure.
double FormPath(CClientListCtrl* pane, guiplatform::MessageBus& bus)
{
    auto edit = std::make_unique<CCmd_EditSpec>();
    edit->Init(0, false);
    if (!edit->Run(CCmd_Describe::kClient, L"ws") || edit->GetError()) return -1;
    const auto start = Clock::now();
    bus.Send(pane->GetBusTarget(), WM_EDITSPEC_DONE, 0, 0, std::move(edit));
    CQxSpecSheet* sheet = ShownSheet();
    if (!sheet) return -1;
    sheet->Update();
    Settle();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    sheet->Cancel();
    for (int i = 0; i < 1000 && (pane->IsClientFormOpen() || ShownSheet()); ++i)
        Settle();
    return ms;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_clientform")) return 1;
    const int count = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const std::string home = MakeBenchHome("quorl-bench-clientform");
    if (home.empty()) return 1;
    pid_t pid = 0;
    const int port = StartServer(
        home,
        "{\"users\": [{\"name\": \"alice\"}], \"clients\": [{\"name\": \"ws\", \"owner\": "
        "\"alice\", \"root\": \"" +
            home + "/ws\", \"view\": [\"//depot/... //ws/...\"]}]}",
        pid);
    if (!port)
    {
        std::fprintf(stderr, "bench_clientform: the test server did not start\n");
        return 1;
    }
    setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    setenv("QXUSER", "alice", 1);
    setenv("QXCLIENT", "ws", 1);

    wxEntryStart(argc, argv);
    std::vector<double> full, empty;
    bool failed = false;
    {
        Environment env("client form");
        if (!env.ok) return 1;
        env.tree->Hide();
        std::string error;
        if (!guiplatform::LoadXrcResources(env.module, error)) return 1;
        wxFrame* frame = env.frame;
        SetSpecSheetFactory([frame](guiplatform::TargetId) -> CQxSpecSheetApi*
                            { return new CQxSpecSheet(frame); });
        auto* listed = new CClientListCtrl;
        listed->Create(frame, wxID_ANY);
        auto* none = new CClientListCtrl;
        none->Create(frame, wxID_ANY);
        wxSizer* sizer = frame->GetSizer();
        sizer->Add(listed, 1, wxEXPAND);
        sizer->Add(none, 1, wxEXPAND);
        frame->Layout();
        listed->OnClientsDone(MakeClients(count));
        for (int i = 0; i < 50; ++i)
            Settle();
        for (int r = 0; r < rounds && !failed; ++r)
        {
            const double a = FormPath(listed, env.bus);
            const double b = FormPath(none, env.bus);
            failed = a < 0 || b < 0;
            full.push_back(a);
            empty.push_back(b);
        }
        SetSpecSheetFactory(nullptr);
        guiplatform::UnloadXrcResources();
    }
    wxEntryCleanup();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(home);
    if (failed)
    {
        std::fprintf(stderr, "bench_clientform: the form did not open\n");
        return 1;
    }
    const double ours = Median(full), theirs = Median(empty);
    std::printf("client form, %d clients listed %8.2f ms from the reply to the painted sheet "
                "(%d rounds)\n",
                count, ours, rounds);
    std::printf("client form, no clients listed %8.2f ms\n", theirs);
    std::printf("%-28s listed/empty = %.2f\n", "client form path",
                theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
