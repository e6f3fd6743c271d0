// bench_diff2output [rounds]: opens the folder-diff list (CDiff2Output) on
// the summary output of a compare of two folders with 50 000 differing
// files, its clock started with the output in hand as the server sends it
// (UTF-8 bytes) and stopped at the painted list, so it holds the parse and
// the fill; a bare virtual wxListCtrl in a dialog with the same two-column
// rows made as wide strings before its clock starts; and the toolkit's
// floor for the window (its controls made by code: the bare list above
// the row of three buttons, in the template's sizers), alternating the
// three in every round, and prints the median milliseconds to the first
// paint of each and the ratio of the list to the bare one (above 1: the
// list is slower; the goal is at most 2) and to the floor. Without a
// display it runs itself under xvfb-run.
#include "../WxBench.h"
#include "CDiff2Output.h"
#include "CQxAppState.h"
#include "ResourceModule.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kFiles = 50000;
const std::wstring kLeft = L"//depot/main/...", kRight = L"//depot/rel/...";

// The compare's collected lines, in UTF-8.
std::string Output()
{
    std::string text;
    for (int i = 0; i < kFiles; ++i)
    {
        const std::string file =
            "src/mod" + std::to_string(i % 500) + "/file" + std::to_string(i) + ".cpp";
        if (i % 10 == 9)
            text += "==== <none> - //depot/rel/" + file + "#1 (text) ====\n";
        else
            text += "==== //depot/main/" + file + "#" + std::to_string(1 + i % 7) +
                    " (text) - //depot/rel/" + file + "#" + std::to_string(2 + i % 7) +
                    " (text) ==== content\n";
    }
    return text;
}

// The bare list: the same cells, made before it is shown.
class BareList : public wxListCtrl
{
public:
    BareList(wxWindow* parent, const std::vector<CDiff2Output::Row>& rows)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(560, 280),
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
          m_Rows(rows)
    {
        AppendColumn(wxString(kLeft), wxLIST_FORMAT_LEFT, 120);
        AppendColumn(wxString(kRight), wxLIST_FORMAT_LEFT, 400);
        SetItemCount(long(m_Rows.size()));
    }

protected:
    wxString OnGetItemText(long item, long column) const override
    {
        const CDiff2Output::Row& row = m_Rows[size_t(item)];
        return wxString(column == 0 ? row.left : row.right);
    }

private:
    const std::vector<CDiff2Output::Row>& m_Rows;
};

// The window's controls made by code as the template places them, over
// the bare list: what the toolkit costs for it without the template, the
// parse and the sizing.
wxDialog* FloorWindow(wxWindow* owner, const std::vector<CDiff2Output::Row>& rows)
{
    constexpr int kBorder = 10, kGap = 6;
    auto* dialog =
        new wxDialog(owner, wxID_ANY, "floor", wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new BareList(dialog, rows), 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(dialog, wxID_ANY, "Show &Whole Output"));
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(dialog, wxID_ANY, "&Compare Files"));
    buttons->Add(new wxButton(dialog, wxID_CANCEL, "Close"), 0, wxLEFT, kGap);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, kBorder);
    dialog->SetSizerAndFit(sizer);
    dialog->Show();
    return dialog;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_diff2output")) return 1;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::string home = MakeBenchHome("quorl-bench-diff2output");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    double ours = 0, theirs = 0, floor = 0;
    size_t shown = 0;
    {
        BenchProgram program;
        if (!program.ok) return 1;

        const std::string output = Output();
        const std::vector<CDiff2Output::Row> rows =
            CDiff2Output::ParseRows(output, {L"//depot/main/", L"//depot/rel/"});
        auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
        owner->Show();
        Settle();
        std::vector<double> a, b, c;
        for (int r = 0; r < rounds; ++r)
        {
            CDiff2Output* window = nullptr;
            // The opener moves the compare's text into the window.
            std::string text = output;
            a.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          window = new CDiff2Output(owner);
                                          window->m_Caption = "Differences";
                                          window->m_Output = std::move(text);
                                          window->m_Specs = {kLeft, kRight};
                                          window->Create();
                                          window->Update();
                                      }));
            shown = size_t(window->GetList()->GetItemCount());
            window->Destroy();
            Settle();
            wxDialog* bare = nullptr;
            b.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          bare = new wxDialog(owner, wxID_ANY, "bare");
                                          auto* sizer = new wxBoxSizer(wxVERTICAL);
                                          sizer->Add(new BareList(bare, rows), 1, wxEXPAND);
                                          bare->SetSizerAndFit(sizer);
                                          bare->Show();
                                          bare->Update();
                                      }));
            bare->Destroy();
            Settle();
            wxDialog* least = nullptr;
            c.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          least = FloorWindow(owner, rows);
                                          least->Update();
                                      }));
            least->Destroy();
            Settle();
        }
        ours = Median(a);
        theirs = Median(b);
        floor = Median(c);
        owner->Destroy();
        Settle();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("folder-diff list   %8.2f ms to the first paint (%zu rows, %d rounds)\n", ours,
                shown, rounds);
    std::printf("bare virtual list  %8.2f ms\n", theirs);
    std::printf("toolkit floor      %8.2f ms (the window's controls by code, list/floor = %.2f)\n",
                floor, floor > 0 ? ours / floor : 0.0);
    std::printf("%-28s quorl/std = %.2f\n", "diff2output", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
