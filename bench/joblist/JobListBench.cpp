// bench_joblist [jobs] [rounds]: the jobs pane's reply to a listing for
// two file specs. Each spec's jobs come in name order, as the server
// sends them, and the two overlap by a fifth of the jobs, so the list
// drops those it has already; then it sorts by the user column. The peer
// is a bare virtual wxListCtrl given the same distinct rows and sorting
// them with std::sort. The two alternate in every round; prints the
// median milliseconds of each and their ratio (above 1: the pane is
// slower). The replies are built before the clock starts, as the peer's
// rows are. Without a display it runs itself under xvfb-run.
#include "../WxBench.h"
#include "CCmd_Jobs.h"
#include "CJobListCtrl.h"
#include "CQxAppState.h"
#include "CQxJob.h"

#include <stdlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kColumns = 16;
constexpr size_t kSortColumn = 2; // the user
using BenchRow = std::array<std::wstring, kColumns>;

class BareList : public wxListCtrl
{
public:
    explicit BareList(wxWindow* parent)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 300),
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL)
    {
        for (int c = 0; c < kColumns; ++c)
            InsertColumn(c, "Column", wxLIST_FORMAT_LEFT, 60);
    }
    wxString OnGetItemText(long item, long column) const override
    {
        return rows[size_t(item)][size_t(column)];
    }
    std::vector<BenchRow> rows;
};

BenchRow MakeRow(int i)
{
    // Scrambled, so that the user column sorts for real.
    const unsigned k = unsigned(i) * 2654435761u;
    wchar_t name[16];
    std::swprintf(name, 16, L"job%06d", i);
    BenchRow row;
    row[0] = name;
    row[1] = k % 3 ? L"open" : L"closed";
    row[2] = L"user" + std::to_wstring(k % 97);
    row[3] = L"2026/12/" + std::to_wstring(10 + k % 18);
    row[4] = L"Fixes the thing number " + std::to_wstring(k % 100003);
    for (int c = 5; c < kColumns; ++c)
        row[size_t(c)] = L"v" + std::to_wstring((k >> (c % 8)) % 1009);
    return row;
}

// The reply: the first spec's jobs, then the second's, each in name order.
std::unique_ptr<CCmd_Jobs> MakeReply(const std::vector<BenchRow>& rows, size_t firstEnd,
                                     size_t secondBegin, const std::vector<int>& codes)
{
    auto command = std::make_unique<CCmd_Jobs>();
    auto add = [&](size_t i)
    {
        auto job = std::make_unique<CQxJob>();
        job->Create(std::vector<std::wstring>(rows[i].begin(), rows[i].end()), codes);
        command->GetList().push_back(std::move(job));
    };
    for (size_t i = 0; i < firstEnd; ++i)
        add(i);
    for (size_t i = secondBegin; i < rows.size(); ++i)
        add(i);
    return command;
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_joblist")) return 1;
    const int count = argc > 1 ? std::max(1000, atoi(argv[1])) : 50000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    const std::string home = MakeBenchHome("quorl-bench-jobs");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    double ours = 0, theirs = 0;
    {
        CQxAppState state;
        SetAppState(&state);
        std::vector<BenchRow> rows;
        rows.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            rows.push_back(MakeRow(i));
        // The specs overlap on the middle fifth.
        const size_t firstEnd = size_t(count) * 3 / 5, secondBegin = size_t(count) * 2 / 5;
        std::vector<int> codes;
        std::vector<wxString> names;
        const wchar_t* fixed[] = {L"Job", L"Status", L"User", L"Date", L"Description"};
        for (int c = 0; c < kColumns; ++c)
        {
            codes.push_back(101 + c);
            names.push_back(c < 5 ? wxString(fixed[c]) : wxString::Format("Field%d", c + 1));
        }

        auto* frame = new wxFrame(nullptr, wxID_ANY, "jobs", wxPoint(0, 0), wxSize(1200, 400));
        auto* pane = new CJobListCtrl;
        pane->Create(frame, wxID_ANY);
        int widths[kColumns];
        std::fill(std::begin(widths), std::end(widths), 60);
        pane->InsertColumns(names, widths);
        for (const wxString& n : names)
            pane->m_ColumnNames.push_back(n.ToStdWstring());
        pane->m_SpecColumnNames = pane->m_ColumnNames;
        pane->m_ColumnCodes = codes;
        pane->m_FileSpecs = {L"//depot/src/...", L"//depot/doc/..."};
        pane->m_nSortColumn = int(kSortColumn);
        pane->m_bSortAscending = true;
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
        std::vector<double> a, b;
        size_t listed = 0;
        for (int r = 0; r < rounds; ++r)
        {
            pane->Clear();
            Settle();
            auto reply = MakeReply(rows, firstEnd, secondBegin, codes);
            a.push_back(PaintedMillis(pane, [&] { pane->OnJobsDone(std::move(reply)); }));
            listed = size_t(pane->GetRowCount());
            bare->rows.clear();
            bare->SetItemCount(0);
            Settle();
            b.push_back(PaintedMillis(bare,
                                      [&]
                                      {
                                          for (const BenchRow& row : rows)
                                              bare->rows.push_back(row);
                                          bare->SetItemCount(long(bare->rows.size()));
                                          std::sort(bare->rows.begin(), bare->rows.end(),
                                                    [](const BenchRow& x, const BenchRow& y)
                                                    { return x[kSortColumn] < y[kSortColumn]; });
                                          bare->Refresh();
                                      }));
        }
        if (listed != rows.size())
            std::fprintf(stderr, "bench_joblist: %zu rows listed, %zu expected\n", listed,
                         rows.size());
        ours = Median(a);
        theirs = Median(b);
        pane->Clear();
        frame->Destroy();
        Settle();
        SetAppState(nullptr);
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("jobs pane        %8.1f ms per reply of two file specs (%d jobs x %d rounds)\n",
                ours, count, rounds);
    std::printf("bare wxListCtrl  %8.1f ms\n", theirs);
    std::printf("%-28s quorl/std = %.2f\n", "joblist", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
