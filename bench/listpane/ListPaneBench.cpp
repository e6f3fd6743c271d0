// bench_listpane [rows] [rounds]: fills a list pane (CQxListCtrl) and a
// bare virtual wxListCtrl with the same rows of six columns, then sorts
// each by every column in turn (the pane through its header-click path,
// ReSort with the key chain; the peer with std::sort of its rows),
// alternating the two in every round. Prints the median milliseconds of
// each and their ratio (above 1: the pane is slower). Without a display
// it runs itself under xvfb-run.
#include "../WxBench.h"
#include "CQxAppState.h"
#include "CQxListCtrl.h"

#include <stdlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kColumns = 6;
using BenchRow = std::array<std::wstring, kColumns>;

// The pane: its rows compared by the row objects' texts, as a list does.
class BenchList : public CQxListCtrl
{
public:
    int CompareItems(uintptr_t a, uintptr_t b, int column) override
    {
        const int r = (*source)[a][size_t(column)].compare((*source)[b][size_t(column)]);
        return m_bSortAscending ? r : -r;
    }
    const std::vector<BenchRow>* source = nullptr;
};

// The peer: the least a virtual list needs for the same rows.
class BareList : public wxListCtrl
{
public:
    explicit BareList(wxWindow* parent)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 300),
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL)
    {
        for (int c = 0; c < kColumns; ++c)
            InsertColumn(c, "Column", wxLIST_FORMAT_LEFT, 80);
    }
    wxString OnGetItemText(long item, long column) const override
    {
        return rows[size_t(item)][size_t(column)];
    }
    std::vector<BenchRow> rows;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_listpane")) return 1;
    const int count = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    const std::string home = MakeBenchHome("quorl-bench-list");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    double ours = 0, theirs = 0;
    {
        CQxAppState state;
        SetAppState(&state);
        std::vector<BenchRow> rows;
        rows.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
        {
            // Scrambled, so that every column sorts for real.
            const unsigned k = unsigned(i) * 2654435761u;
            rows.push_back({L"client" + std::to_wstring(k % 1000003),
                            L"user" + std::to_wstring(k % 97),
                            k % 3 ? L"" : L"host" + std::to_wstring(k % 13),
                            L"2026/12/" + std::to_wstring(10 + k % 18),
                            L"/home/ws/" + std::to_wstring(k % 100003),
                            L"Created by user" + std::to_wstring(k % 89)});
        }
        auto* frame = new wxFrame(nullptr, wxID_ANY, "list pane", wxPoint(0, 0), wxSize(900, 400));
        auto* pane = new BenchList;
        pane->Create(frame, wxID_ANY);
        pane->source = &rows;
        for (int c = 0; c < kColumns; ++c)
            pane->InsertColumn(c, "Column", wxLIST_FORMAT_LEFT, 80);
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
        for (int r = 0; r < rounds; ++r)
        {
            a.push_back(PaintedMillis(
                pane,
                [&]
                {
                    pane->DeleteAllRows();
                    pane->Freeze();
                    for (size_t i = 0; i < rows.size(); ++i)
                        pane->AddRow(std::vector<std::wstring>(rows[i].begin(), rows[i].end()), i);
                    pane->Thaw();
                    for (int c = 1; c <= kColumns; ++c)
                        pane->OnColumnClick(c % kColumns);
                }));
            b.push_back(PaintedMillis(bare,
                                      [&]
                                      {
                                          bare->rows.clear();
                                          bare->SetItemCount(0);
                                          for (const BenchRow& row : rows)
                                              bare->rows.push_back(row);
                                          bare->SetItemCount(long(bare->rows.size()));
                                          for (int c = 1; c <= kColumns; ++c)
                                          {
                                              const size_t column = size_t(c % kColumns);
                                              std::sort(
                                                  bare->rows.begin(), bare->rows.end(),
                                                  [column](const BenchRow& x, const BenchRow& y)
                                                  { return x[column] < y[column]; });
                                              bare->Refresh();
                                          }
                                      }));
        }
        ours = Median(a);
        theirs = Median(b);
        frame->Destroy();
        Settle();
        SetAppState(nullptr);
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("list pane        %8.1f ms per fill and six sorts (%d rows x %d rounds)\n", ours,
                count, rounds);
    std::printf("bare wxListCtrl  %8.1f ms\n", theirs);
    std::printf("%-28s quorl/std = %.2f\n", "listpane", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
