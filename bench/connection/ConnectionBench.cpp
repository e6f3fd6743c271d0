// bench_connection [rounds]: hands the connection dialog (CNewWindowDlg)
// the reply of a clients listing of another server with 20 000 client
// workspaces, as the fetch would, and times the rows built, filtered by
// the stored client filter and shown in the chooser until it has painted;
// beside it a bare virtual wxListCtrl in a dialog shows the same rows,
// and the toolkit's floor for the chooser: the same list with the
// chooser's buttons and sizers made by code, all three in every round.
// Prints the median milliseconds of each and the ratio of the chooser to
// the bare list (above 1: the chooser is slower; the goal is at most 2).
// Without a display it runs itself under xvfb-run.
#include "../WxBench.h"
#include "CCmd_Clients.h"
#include "CNewWindowDlg.h"
#include "CQxAppState.h"
#include "CQxListBrowse.h"
#include "CQxListFilters.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kClients = 20000;
using Clock = std::chrono::steady_clock;

std::unique_ptr<CCmd_Clients> Listing()
{
    auto command = std::make_unique<CCmd_Clients>();
    for (int i = 0; i < kClients; ++i)
    {
        auto client = std::make_unique<CQxClient>();
        client->m_Name = L"far-bulk" + std::to_wstring(100000 + i);
        client->m_Owner = i % 4 ? L"dave" : L"carol";
        client->m_Host = L"far";
        client->m_UpdateDate = L"2023/11/14 10:00:00";
        client->m_Root = L"/tmp/" + client->m_Name;
        client->m_Description = L"Bulk workspace " + std::to_wstring(i) + L".";
        command->GetList().push_back(std::move(client));
    }
    return command;
}

class BareList : public wxListCtrl
{
public:
    BareList(wxWindow* parent, const std::vector<std::vector<std::wstring>>& rows)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(420, 220),
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
          m_Rows(rows)
    {
        for (const char* name : {"Client", "Owner", "Host", "Date", "Root", "Description"})
            AppendColumn(name, wxLIST_FORMAT_LEFT, 90);
        SetItemCount(long(m_Rows.size()));
    }

protected:
    wxString OnGetItemText(long item, long column) const override
    {
        return wxString(m_Rows[size_t(item)][size_t(column)]);
    }

private:
    const std::vector<std::vector<std::wstring>>& m_Rows;
};

// The chooser's window made by code: its list, then a row of the button
// that shows all rows, a space, the hidden alternative, Describe, OK and
// Cancel, with the template's borders; shown.
wxDialog* FloorDialog(const std::vector<std::vector<std::wstring>>& rows)
{
    auto* dialog = new wxDialog(nullptr, wxID_ANY, "floor", wxDefaultPosition, wxSize(460, 320),
                                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new BareList(dialog, rows), 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(dialog, wxID_ANY, "Show &All"));
    buttons->AddStretchSpacer();
    auto* alternative = new wxButton(dialog, wxID_ANY, "&New...");
    alternative->Hide();
    buttons->Add(alternative, 0, wxLEFT, 6);
    buttons->Add(new wxButton(dialog, wxID_ANY, "&Describe"), 0, wxLEFT, 6);
    auto* ok = new wxButton(dialog, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxLEFT, 6);
    buttons->Add(new wxButton(dialog, wxID_CANCEL, "Cancel"), 0, wxLEFT, 6);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    dialog->SetSizer(sizer);
    dialog->Layout();
    dialog->Show();
    dialog->Update();
    return dialog;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_connection")) return 1;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::string home = MakeBenchHome("quorl-bench-connection");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    double ours = 0, theirs = 0, floor = 0;
    long shown = 0;
    {
        BenchProgram program;
        if (!program.ok) return 1;
        guiplatform::WxMessageBus bus;
        guiplatform::MessageBus::SetCurrent(&bus);
        // A filter that keeps three rows in four: the rows are built twice
        // only when it hides them all.
        program.state.m_Settings.SetClientFilteredFlags(CQxListFilters::kOwnerIsNamed);
        program.state.m_Settings.SetClientFilterOwner(L"dave");

        std::vector<std::vector<std::wstring>> bareRows;
        for (const auto& client : Listing()->GetList())
            if (client->m_Owner == L"dave")
                bareRows.push_back({client->m_Name, client->m_Owner, client->m_Host,
                                    client->m_UpdateDate, client->m_Root, client->m_Description});

        CNewWindowDlg::Host host;
        host.clientColumns = {"Client", "Owner", "Host", "Date", "Root", "Description"};
        CNewWindowDlg dialog(nullptr, host);
        std::vector<double> a, b, f;
        wxTimer watch;
        Clock::time_point start;
        int round = 0;
        std::function<void()> next;
        watch.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       CQxListBrowse* chooser = CQxListBrowse::g_pListBrowse;
                       if (!chooser || !chooser->IsModal() || !chooser->IsShownOnScreen()) return;
                       watch.Stop();
                       chooser->GetList()->Update();
                       Settle();
                       a.push_back(
                           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                       shown = chooser->GetShownCount();
                       chooser->OnCancel();
                       dialog.CallAfter(next);
                   });
        next = [&]
        {
            if (round++ == rounds)
            {
                dialog.EndModal(wxID_CANCEL);
                return;
            }
            wxDialog* bare = nullptr;
            b.push_back(PaintedMillis(&dialog,
                                      [&]
                                      {
                                          bare = new wxDialog(nullptr, wxID_ANY, "bare");
                                          auto* sizer = new wxBoxSizer(wxVERTICAL);
                                          sizer->Add(new BareList(bare, bareRows), 1, wxEXPAND);
                                          bare->SetSizerAndFit(sizer);
                                          bare->Show();
                                          bare->Update();
                                      }));
            bare->Destroy();
            Settle();
            wxDialog* made = nullptr;
            f.push_back(PaintedMillis(&dialog, [&] { made = FloorDialog(bareRows); }));
            made->Destroy();
            Settle();
            std::unique_ptr<CCmd_Clients> listing = Listing();
            watch.Start(1);
            start = Clock::now();
            bus.Post(guiplatform::WindowTarget::Attach(&dialog), WM_CLIENTS_DONE, 0, 0,
                     std::move(listing));
        };
        dialog.CallAfter(next);
        dialog.DoModal();
        ours = Median(a);
        theirs = Median(b);
        floor = Median(f);
        Settle();
        guiplatform::MessageBus::SetCurrent(nullptr);
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("connection chooser %8.2f ms to the first paint (%ld rows, %d rounds)\n", ours,
                shown, rounds);
    std::printf("bare virtual list  %8.2f ms\n", theirs);
    std::printf("toolkit floor      %8.2f ms (the chooser's controls made by code, shown; "
                "%.2f of the bare list)\n",
                floor, theirs > 0 ? floor / theirs : 0.0);
    std::printf("%-28s quorl/std = %.2f\n", "connection", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
