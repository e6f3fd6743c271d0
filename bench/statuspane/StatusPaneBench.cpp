// bench_statuspane [lines] [rounds]: feeds the same status lines to the
// status pane (CStatusView, "MaxStatusLines" 5000) and to a bare virtual
// wxListCtrl that keeps the last 5000 lines in a deque, alternating the
// two in every round, and prints the median microseconds per line of
// each and their ratio (above 1: the status pane is slower). Both scroll
// to every new line and let the list redraw every 500 lines. Without a
// display it runs itself under xvfb-run.
#include "../BenchDisplay.h"
#include "CQxSettings.h"
#include "CStatusView.h"
#include "QxSound.h"

#include <stdlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kMaxRows = 5000;
constexpr int kRedrawEvery = 500;

// The peer: the least a virtual list needs for the same rows.
class BareList : public wxListCtrl
{
public:
    explicit BareList(wxWindow* parent)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 200),
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxBORDER_SIMPLE)
    {
        InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 1800);
    }
    void Add(const std::wstring& line)
    {
        bool dropped = false;
        if (rows.size() >= size_t(kMaxRows))
        {
            rows.pop_front();
            dropped = true;
        }
        rows.push_back(line);
        SetItemCount(long(rows.size()));
        if (dropped) Refresh(false);
        EnsureVisible(long(rows.size()) - 1);
    }
    wxString OnGetItemText(long item, long) const override { return rows[size_t(item)]; }
    std::deque<std::wstring> rows;
};

void Settle()
{
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

template <class Feed>
double MicrosPerLine(const std::vector<std::wstring>& lines, wxWindow* list, Feed feed)
{
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        feed(lines[i]);
        if ((i + 1) % kRedrawEvery == 0)
        {
            list->Update();
            Settle();
        }
    }
    list->Update();
    Settle();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
               .count() /
           double(lines.size());
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_statuspane")) return 1;
    const int count = argc > 1 ? std::max(1000, atoi(argv[1])) : 50000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    // A registry and a temporary-files folder of its own.
    char pattern[] = "/tmp/quorl-bench-status-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string home = pattern;
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);

    wxEntryStart(argc, argv);
    guiplatform::SetSoundHook([](const std::string&, bool) {});
    double ours = 0, theirs = 0;
    {
        CQxSettings settings;
        settings.Profile().SetRegistryKey("Tessaryn");
        settings.LoadSettings();
        settings.SetMaxStatusLines(kMaxRows);
        settings.SetTempFiles(std::wstring(home.begin(), home.end()) + L"/temp");

        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "status pane", wxPoint(0, 0), wxSize(900, 500));
        auto* pane = new CStatusView(frame, nullptr, settings, nullptr);
        auto* bare = new BareList(frame);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(pane, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        for (int i = 0; i < 50; ++i)
        {
            Settle();
            usleep(2000);
        }

        std::vector<std::wstring> lines;
        lines.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            lines.push_back(L"Syncing //depot/main/src/file" + std::to_wstring(i) +
                            L".cpp#3 - updating");

        std::vector<double> a, b;
        for (int r = 0; r < rounds; ++r)
        {
            a.push_back(MicrosPerLine(lines, pane,
                                      [pane](const std::wstring& l)
                                      { pane->AddMessage(l, 0, false, true); }));
            b.push_back(
                MicrosPerLine(lines, bare, [bare](const std::wstring& l) { bare->Add(l); }));
        }
        ours = Median(a);
        theirs = Median(b);
        frame->Destroy();
        Settle();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("status pane      %8.2f us/line (%d lines x %d rounds, MaxStatusLines %d)\n", ours,
                count, rounds, kMaxRows);
    std::printf("bare wxListCtrl  %8.2f us/line\n", theirs);
    std::printf("%-28s quorl/std = %.2f\n", "statuspane", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
