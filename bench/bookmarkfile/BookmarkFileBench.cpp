// bench_bookmarkfile [rounds [megabytes]]: imports a bookmarks file of 4
// MB (unless given) into the bookmarks editor (CBookmarks, from its
// Import: the file read, and decoded up to the line at which the list is
// full after 128 entries, the rest refused in one message) and exports
// the 128 entries again, against iconv converting the same file from
// UTF-16LE to UTF-8, alternating the two in every round; prints the
// median milliseconds of each and the ratio (above 1: the editor is
// slower; the goal is at most 2). Without a display it runs itself
// under xvfb-run.
#include "../WxBench.h"
#include "CBookmarks.h"
#include "CQxAppState.h"
#include "CQxMenuListFile.h"
#include "CQxToolsFile.h"
#include "QxMessageBox.h"
#include "ResourceModule.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// The file an export writes: the header, the user's line, then headings
// of 8 bookmarks each with and without a connection and description,
// until the size is reached.
std::string MakeFile(size_t megabytes)
{
    std::wstring text =
        std::wstring(CQxMenuListFile::kBookmarksHeader) + L"\r\nBookmarks of bench\r\n";
    const size_t target = megabytes * 1024 * 1024 / 2;
    for (int n = 0; text.size() < target; ++n)
    {
        if (n % 9 == 0)
        {
            text += L"#Project " + std::to_wstring(n / 9) + L"\r\n";
            continue;
        }
        const std::wstring path = L"//depot/project" + std::to_wstring(n / 9) + L"/src/module" +
                                  std::to_wstring(n) + L"/...";
        if (n % 2)
            text += path + L" #Module " + std::to_wstring(n) + L"\r\n";
        else
            text += L"server:1666 ws" + std::to_wstring(n) + L" alice " + path + L"\r\n";
    }
    return CQxToolsFile::EncodeUtf16(text);
}

double Millis(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_bookmarkfile")) return 1;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const size_t megabytes = argc > 2 ? size_t(std::max(1, atoi(argv[2]))) : 4;
    const std::string home = MakeBenchHome("quorl-bench-bookmarkfile");
    if (home.empty()) return 1;
    const std::string in = home + "/bookmarks.txt", out = home + "/exported.txt";
    {
        const std::string bytes = MakeFile(megabytes);
        std::ofstream(in, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    wxEntryStart(argc, argv);
    double ours = 0, bare = 0, exported = 0, decoded = 0;
    int listed = 0;
    size_t refusals = 0;
    {
        BenchProgram program;
        if (!program.ok) return 1;
        // The full list's message and any question are answered at once.
        guiplatform::SetMessageBoxHook(
            [&](const wxString&, const wxString&, unsigned)
            {
                ++refusals;
                return guiplatform::IDYES;
            });

        auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
        owner->Show();
        Settle();
        std::vector<double> a, b, e, d;
        for (int r = 0; r < rounds; ++r)
        {
            CBookmarks dialog(owner);
            dialog.m_PickFile = [&](bool save, const wxString&, const wxString&)
            { return wxString(save ? out : in); };
            double took = 0, exportTook = 0;
            dialog.CallAfter(
                [&]
                {
                    Settle();
                    const auto start = std::chrono::steady_clock::now();
                    dialog.OnImport();
                    dialog.Update();
                    Settle();
                    const auto exportStart = std::chrono::steady_clock::now();
                    dialog.OnExport();
                    exportTook = Millis(exportStart);
                    took = Millis(start);
                    listed = dialog.List().Count();
                    dialog.EndModal(wxID_CANCEL);
                });
            dialog.DoModal();
            a.push_back(took);
            e.push_back(exportTook);
            Settle();
            const auto start = std::chrono::steady_clock::now();
            const std::string command = "iconv -f UTF-16LE -t UTF-8 '" + in + "' > /dev/null";
            if (std::system(command.c_str()) != 0) return 1;
            b.push_back(Millis(start));
            {
                std::ifstream file(in, std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
                const auto decodeStart = std::chrono::steady_clock::now();
                const std::wstring text = CQxToolsFile::Decode(bytes);
                d.push_back(Millis(decodeStart));
                if (text.empty()) return 1;
            }
        }
        ours = Median(a);
        exported = Median(e);
        decoded = Median(d);
        bare = Median(b);
        guiplatform::SetMessageBoxHook(nullptr);
        owner->Destroy();
        Settle();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("bookmarks import + export %8.2f ms (%zu MB read, %d entries kept, %zu messages, "
                "%d rounds)\n",
                ours, megabytes, listed, refusals, rounds);
    std::printf("  of which the export     %8.2f ms\n", exported);
    std::printf("decoding the whole file   %8.2f ms\n", decoded);
    std::printf("iconv from UTF-16LE       %8.2f ms\n", bare);
    std::printf("%-28s quorl/std = %.2f\n", "bookmarks file", bare > 0 ? ours / bare : 0.0);
    return 0;
}
