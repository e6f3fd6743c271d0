// bench_listpane [rows] [rounds]: fills a list pane (CQxListCtrl) and a
// bare virtual wxListCtrl with the same rows of six columns, then sorts
// each by every column in turn (the pane through its header-click path,
// ReSort with the key chain; the peer with std::sort of its rows),
// alternating the two in every round. A second round hands as many
// clients to the clients pane's reply handler (filter, marks, store,
// rows, sort by name, selection) against a bare virtual wxListCtrl given
// the same texts and sorted by name. Prints the median milliseconds of
// each and their ratio (above 1: the pane is slower). Without a display
// it runs itself under xvfb-run.
#include "../WxBench.h"
#include "CClientListCtrl.h"
#include "CCmd_Clients.h"
#include "CQxAppState.h"
#include "CQxClient.h"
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
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
constexpr int kColumns = 6;
using BenchRow = std::array<std::wstring, kColumns>;

// The pane: its rows compared by the row objects' texts, as a list does,
// and sorted on those texts as keys, as the jobs and clients lists are.
class BenchList : public CQxListCtrl
{
public:
    int CompareItems(uintptr_t a, uintptr_t b, int column) override
    {
        const int r = (*source)[a][size_t(column)].compare((*source)[b][size_t(column)]);
        return m_bSortAscending ? r : -r;
    }
    const std::wstring* SortKey(uintptr_t a, int column, std::wstring&) override
    {
        return &(*source)[a][size_t(column)];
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

// The clients of one load, as the server's reply hands them over;
// scrambled so that the name sort does real work.
std::unique_ptr<CCmd_Clients> MakeClients(int count)
{
    auto command = std::make_unique<CCmd_Clients>();
    command->GetList().reserve(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        const unsigned k = unsigned(i) * 2654435761u;
        auto client = std::make_unique<CQxClient>();
        client->Create(L"client" + std::to_wstring(k), L"user" + std::to_wstring(k % 97),
                       k % 3 ? L"" : L"host" + std::to_wstring(k % 13),
                       L"2026/12/" + std::to_wstring(10 + k % 18),
                       L"/home/ws/" + std::to_wstring(k % 100003),
                       L"Created by user" + std::to_wstring(k % 89));
        command->GetList().push_back(std::move(client));
    }
    return command;
}

// The clients round: the median milliseconds of the pane and of the peer.
std::pair<double, double> ClientsRound(int count, int rounds)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "clients pane", wxPoint(0, 0), wxSize(900, 400));
    auto* pane = new CClientListCtrl;
    pane->Create(frame, wxID_ANY);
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
        std::unique_ptr<CCmd_Clients> command = MakeClients(count);
        pane->Clear();
        Settle();
        a.push_back(PaintedMillis(pane, [&] { pane->OnClientsDone(std::move(command)); }));

        command = MakeClients(count);
        bare->rows.clear();
        bare->SetItemCount(0);
        Settle();
        b.push_back(PaintedMillis(
            bare,
            [&]
            {
                for (const auto& client : command->GetList())
                    bare->rows.push_back({client->m_Name, client->m_Owner, client->m_Host,
                                          client->m_UpdateDate, client->m_Root,
                                          client->m_Description});
                std::sort(bare->rows.begin(), bare->rows.end(),
                          [](const BenchRow& x, const BenchRow& y) { return x[0] < y[0]; });
                bare->SetItemCount(long(bare->rows.size()));
                bare->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
                bare->Refresh();
            }));
        command.reset();
    }
    frame->Destroy();
    Settle();
    return {Median(a), Median(b)};
}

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
    double ours = 0, theirs = 0, clientsOurs = 0, clientsTheirs = 0;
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
        std::tie(clientsOurs, clientsTheirs) = ClientsRound(count, rounds);
        SetAppState(nullptr);
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("list pane        %8.1f ms per fill and six sorts (%d rows x %d rounds)\n", ours,
                count, rounds);
    std::printf("bare wxListCtrl  %8.1f ms\n", theirs);
    std::printf("%-28s quorl/std = %.2f\n", "listpane", theirs > 0 ? ours / theirs : 0.0);
    std::printf("clients pane     %8.1f ms per reply of %d clients\n", clientsOurs, count);
    std::printf("bare wxListCtrl  %8.1f ms\n", clientsTheirs);
    std::printf("%-28s quorl/std = %.2f\n", "listpane clients",
                clientsTheirs > 0 ? clientsOurs / clientsTheirs : 0.0);
    return 0;
}
