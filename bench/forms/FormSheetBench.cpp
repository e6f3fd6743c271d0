// bench_form_sheet [rounds] [change|client]: opens the form sheet (CQxSpecSheet) on a
// changelist of 5 000 Files rows and on a client form with a 5 000-line
// View, and a bare wxDialog holding a wxCheckListBox of the same rows or
// a multi-line wxTextCtrl with the same View, alternating in every round,
// and prints the median milliseconds to the painted window of each and
// their ratio (above 1: the sheet is slower; the goal is at most 2).
// For the client form it also times the toolkit's floor: the sheet's
// controls for that form (labels, edits, the drop-down, the browse and
// the sheet's buttons, the View in the fixed font) made by plain code
// with their sizes given, in a dialog of the sheet's size, shown.
// Every side starts its clock with its text in hand: the sheet its form
// text as the server sends it, the others their rows or View.
// A form type named runs only that one, for a profile of it.
// Without a display it runs itself under xvfb-run.
#include "../WxBench.h"
#include "CCmd_Describe.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxSpecSheet.h"
#include "ResourceModule.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kRows = 5000;
constexpr int kServerLevel = 24;

const wchar_t* const kClientDef =
    L"Client;code:301;rq;ro;len:32;seq:1;;Update;code:302;type:date;ro;len:20;seq:2;;"
    L"Owner;code:304;len:32;fmt:L;seq:3;;Host;code:305;len:32;fmt:R;seq:4;;"
    L"View;code:311;type:wlist;words:2;len:64;;Description;code:306;type:text;len:128;seq:5;;"
    L"Root;code:307;rq;type:line;len:64;seq:6;;Options;code:309;type:line;len:64;seq:7;;"
    L"LineEnd;code:310;type:select;len:12;val:local/unix/mac/win/share;seq:8;;";
const wchar_t* const kChangeDef =
    L"Change;code:201;rq;len:10;;Date;code:202;type:date;ro;len:20;;Client;code:203;ro;len:32;;"
    L"User;code:204;ro;len:32;;Status;code:205;ro;len:10;;Description;code:206;type:text;rq;;"
    L"Files;code:210;type:llist;len:64;;";

std::wstring ViewLine(int i)
{
    return L"//depot/p" + std::to_wstring(i) + L"/... //ws/p" + std::to_wstring(i) + L"/...";
}

std::wstring FileRow(int i)
{
    return L"//depot/dir/file" + std::to_wstring(i) + L".c";
}

std::wstring ClientForm()
{
    std::wstring text =
        L"Client:\tws\n\nUpdate:\t2024/01/02 03:04:05\n\nOwner:\tbob\n\nHost:\th\n\n"
        L"View:\n";
    for (int i = 0; i < kRows; ++i)
        text += L"\t" + ViewLine(i) + L"\n";
    text += L"\nDescription:\n\tA workspace.\n\nRoot:\t/tmp/ws\n\n"
            L"Options:\tnoallwrite clobber nocompress unlocked nomodtime normdir\n\n"
            L"LineEnd:\tlocal\n";
    return text;
}

std::wstring ChangeForm()
{
    std::wstring text = L"Change:\t3\n\nDate:\t2024/01/02 03:04:05\n\nClient:\tws\n\nUser:\tbob\n\n"
                        L"Status:\tpending\n\nDescription:\n\tMany files.\n\nFiles:\n";
    for (int i = 0; i < kRows; ++i)
        text += L"\t" + FileRow(i) + L"\t# edit\n";
    return text;
}

// The bare dialogs' and the floor's contents, made once before any
// clock starts: the sheet too is handed its form text ready.
const wxString& ViewText()
{
    static const wxString view = []
    {
        wxString text;
        for (int i = 0; i < kRows; ++i)
            text += wxString(ViewLine(i)) + "\n";
        return text;
    }();
    return view;
}

const wxArrayString& FileRows()
{
    static const wxArrayString rows = []
    {
        wxArrayString all;
        for (int i = 0; i < kRows; ++i)
            all.Add(wxString(FileRow(i)));
        return all;
    }();
    return rows;
}

struct Times
{
    double ours = 0, theirs = 0, floor = 0;
};

// The client form's controls as the toolkit makes them at the least:
// plain controls of the sheet's kinds and count in the sheet's rows,
// sized at creation, the multi-line edits in the fixed font with their
// text, in a dialog of the sheet's client size.
wxDialog* ClientFloor(wxWindow* owner, const wxSize& size)
{
    auto* dialog = new wxDialog(owner, wxID_ANY, "floor", wxDefaultPosition, wxDefaultSize,
                                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    dialog->SetClientSize(size);
    const wxFont fixed(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));
    constexpr int kLine = 27, kGap = 4, kMargin = 8, kLabel = 95, kButtons = 40;
    const int left = kMargin + kLabel, width = size.x - left - kMargin, half = width / 2;
    int y = kMargin;
    auto label = [&](const char* text, int x)
    {
        new wxStaticText(dialog, wxID_ANY, text, wxPoint(x, y + 3), wxSize(kLabel, kLine - 3),
                         wxST_NO_AUTORESIZE);
    };
    auto edit = [&](const char* text, int x, int w)
    { new wxTextCtrl(dialog, wxID_ANY, text, wxPoint(x, y), wxSize(w, kLine)); };
    auto multi = [&](const wxString& text, int height, long style)
    {
        auto* box = new wxTextCtrl(dialog, wxID_ANY, text, wxPoint(left, y), wxSize(width, height),
                                   wxTE_MULTILINE | style);
        box->wxControl::SetFont(fixed);
    };
    label("Client:", kMargin);
    edit("ws", left, width);
    y += kLine + kGap;
    label("Update:", kMargin);
    edit("2024/01/02 03:04:05", left, width);
    y += kLine + kGap;
    label("Owner:", kMargin);
    edit("bob", left, half - kLabel);
    label("Host:", left + half - kLabel + 2 * kGap);
    edit("h", left + half + 2 * kGap, half - 2 * kGap);
    y += kLine + kGap;
    label("Description:", kMargin);
    multi("A workspace.", 3 * kLine - 15, 0);
    y += 3 * kLine - 15 + kGap;
    label("Root:*", kMargin);
    edit("/tmp/ws", left, width - 40);
    new wxButton(dialog, wxID_ANY, "...", wxPoint(left + width - 36, y), wxSize(36, kLine),
                 wxBU_EXACTFIT);
    y += kLine + kGap;
    label("Options:", kMargin);
    edit("noallwrite clobber nocompress unlocked nomodtime normdir", left, width);
    y += kLine + kGap;
    label("LineEnd:", kMargin);
    wxArrayString ends;
    for (const char* end : {"local", "unix", "mac", "win", "share"})
        ends.Add(end);
    (new wxChoice(dialog, wxID_ANY, wxPoint(left, y), wxSize(width, kLine), ends))->SetSelection(0);
    y += kLine + kGap;
    label("View:", kMargin);
    multi(ViewText(), std::max(kLine, size.y - y - kButtons - kGap), wxTE_DONTWRAP | wxHSCROLL);
    y = size.y - kButtons + kGap;
    int x = size.x - kMargin;
    for (const char* text : {"Field Descriptions...", "Cancel", "Edit in Console", "Update"})
    {
        const int w = 10 + 8 * int(strlen(text));
        x -= w;
        new wxButton(dialog, wxID_ANY, text, wxPoint(x, y), wxSize(w, kButtons - 2 * kGap));
        x -= 6;
    }
    return dialog;
}

// The median of rounds of each: the sheet on form, the bare dialog that
// fill() fills, and with floor, the dialog it makes at the sheet's size.
template <class Fill>
Times Measure(wxWindow* owner, int rounds, const std::wstring& form, const wchar_t* def, int type,
              Fill fill, wxDialog* (*floor)(wxWindow*, const wxSize&) = nullptr)
{
    std::vector<double> a, b, c;
    wxSize size;
    for (int r = 0; r < rounds; ++r)
    {
        CQxSpecSheet* sheet = nullptr;
        a.push_back(PaintedMillis(owner,
                                  [&]
                                  {
                                      sheet = new CQxSpecSheet(owner);
                                      sheet->SetSpec(form, def, type, false);
                                      sheet->Show();
                                      sheet->Update();
                                  }));
        size = sheet->GetClientSize();
        sheet->Destroy();
        Settle();
        wxDialog* bare = nullptr;
        b.push_back(PaintedMillis(owner,
                                  [&]
                                  {
                                      bare = new wxDialog(owner, wxID_ANY, "bare",
                                                          wxDefaultPosition, wxSize(640, 480),
                                                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
                                      auto* sizer = new wxBoxSizer(wxVERTICAL);
                                      sizer->Add(fill(bare), 1, wxEXPAND);
                                      bare->SetSizer(sizer);
                                      bare->Show();
                                      bare->Update();
                                  }));
        bare->Destroy();
        Settle();
        if (!floor) continue;
        wxDialog* least = nullptr;
        c.push_back(PaintedMillis(owner,
                                  [&]
                                  {
                                      least = floor(owner, size);
                                      least->Show();
                                      least->Update();
                                  }));
        least->Destroy();
        Settle();
    }
    return {Median(a), Median(b), c.empty() ? 0.0 : Median(c)};
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_form_sheet")) return 1;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    const std::string home = MakeBenchHome("quorl-bench-formsheet");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    Times change, client;
    {
        StringHost host;
        BenchProgram program;
        if (!program.ok) return 1;
        program.state.SetHost(&host);
        program.state.m_ServerState.m_ServerLevel = kServerLevel;

        ViewText();
        FileRows();
        auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
        owner->Show();
        Settle();
        if (only != "client")
            change = Measure(owner, rounds, ChangeForm(), kChangeDef, CCmd_Describe::kChange,
                             [](wxWindow* parent)
                             {
                                 auto* list =
                                     new wxCheckListBox(parent, wxID_ANY, wxDefaultPosition,
                                                        wxDefaultSize, FileRows());
                                 for (int i = 0; i < kRows; ++i)
                                     list->Check(unsigned(i));
                                 return list;
                             });
        if (only != "change")
            client = Measure(
                owner, rounds, ClientForm(), kClientDef, CCmd_Describe::kClient,
                [](wxWindow* parent)
                {
                    return new wxTextCtrl(parent, wxID_ANY, ViewText(), wxDefaultPosition,
                                          wxDefaultSize,
                                          wxTE_MULTILINE | wxTE_DONTWRAP | wxHSCROLL);
                },
                ClientFloor);
        owner->Destroy();
        Settle();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("changelist sheet   %8.2f ms to the painted window (%d Files rows, %d rounds)\n",
                change.ours, kRows, rounds);
    std::printf("bare check list    %8.2f ms\n", change.theirs);
    std::printf("client sheet       %8.2f ms to the painted window (%d View lines)\n", client.ours,
                kRows);
    std::printf("bare multi-line    %8.2f ms\n", client.theirs);
    std::printf("client floor       %8.2f ms (the sheet's controls by plain code, shown; "
                "floor/bare = %.2f)\n",
                client.floor, client.theirs > 0 ? client.floor / client.theirs : 0.0);
    std::printf("%-28s quorl/std = %.2f\n", "form sheet changelist",
                change.theirs > 0 ? change.ours / change.theirs : 0.0);
    std::printf("%-28s quorl/std = %.2f\n", "form sheet client",
                client.theirs > 0 ? client.ours / client.theirs : 0.0);
    return 0;
}
