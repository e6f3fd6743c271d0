// bench_mergeaccept [rounds] [megabytes]: the three-way resolve dialog
// (CMerge3Dlg) accepts a merge result that the user edited into neither
// side, which takes the digests of the result, yours and theirs; md5sum
// digests the same three files. The files are text of the given size
// (default 100 MB) and stay in the page cache. Prints the median of each
// side and the ratio (above 1: the dialog is slower; the goal is at most
// 1.2). Without a display it runs itself under xvfb-run.
#include "../WxBench.h"
#include "CMerge3Dlg.h"
#include "CQxAppState.h"
#include "CQxResolveRequest.h"
#include "ClientMerge.h"
#include "CommandIds.h"
#include "FileSys.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "StrBuf.h"

#include <wx/app.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
// A merge engine over files on disk whose result was written without
// conflict markers.
struct FileMerge : ClientMerge
{
    explicit FileMerge(const std::string& dir)
    {
        auto make = [](const std::string& path)
        {
            std::unique_ptr<FileSys> f(FileSys::NewForType(FST_TEXT));
            f->SetPath(StrBuf(path.c_str()));
            return f;
        };
        base = make(dir + "/base");
        yours = make(dir + "/yours");
        theirs = make(dir + "/theirs");
        result = make(dir + "/result");
    }
    int AutoResolve(int) override { return 0; }
    int Resolve(Error*) override { return 0; }
    int CheckMergedResult() override { return 0; }
    int MarkersResolved() override { return 1; }
    FileSys* BaseFile() override { return base.get(); }
    FileSys* YourFile() override { return yours.get(); }
    FileSys* TheirFile() override { return theirs.get(); }
    FileSys* ResultFile() override { return result.get(); }
    int YourChunks() override { return 1; }
    int TheirChunks() override { return 1; }
    int BothChunks() override { return 0; }
    int ConflictChunks() override { return 0; }
    const StrPtr* MergeDigest() override { return nullptr; }
    const StrPtr* YourDigest() override { return nullptr; }
    const StrPtr* TheirDigest() override { return nullptr; }
    void SetNames(const StrPtr*, const StrPtr*, const StrPtr*) override {}
    void SetBaseDigest(const StrPtr*) override {}
    void SetShowAll() override {}
    void SetDiffFlags(const StrPtr*) override {}
    void Open(const StrPtr&, Error*, CharSetCvt*, int) override {}
    void Write(const StrPtr&, const StrPtr*, Error*) override {}
    void Close(Error*) override {}
    void Select(int, Error*) override {}
    void SetResultPerms(const StrPtr*, Error*) override {}
    void SetYourPerms(const StrPtr*, Error*) override {}
    void SetTheirTime(const StrPtr*) override {}

    std::unique_ptr<FileSys> base, yours, theirs, result;
};

// Text lines of pseudo-random letters; seed makes each file different.
void WriteText(const std::string& path, size_t bytes, uint32_t seed)
{
    std::ofstream out(path, std::ios::binary);
    std::string chunk(1 << 20, ' ');
    uint32_t x = seed;
    for (size_t done = 0; done < bytes; done += chunk.size())
    {
        for (char& c : chunk)
        {
            x = x * 1664525 + 1013904223;
            c = (x >> 27) == 0 ? '\n' : char('a' + (x >> 24) % 26);
        }
        out.write(chunk.data(), std::streamsize(std::min(chunk.size(), bytes - done)));
    }
}

double Millis(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_mergeaccept")) return 1;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const size_t megabytes = argc > 2 ? size_t(std::max(1, atoi(argv[2]))) : 100;
    const std::string home = MakeBenchHome("quorl-bench-mergeaccept");
    if (home.empty()) return 1;
    const std::string dir = home + "/files";
    std::filesystem::create_directories(dir);
    const size_t bytes = megabytes << 20;
    WriteText(dir + "/base", bytes, 1);
    WriteText(dir + "/yours", bytes, 2);
    WriteText(dir + "/theirs", bytes, 3);
    WriteText(dir + "/result", bytes, 4);
    const std::string md5sum =
        "md5sum '" + dir + "/result' '" + dir + "/yours' '" + dir + "/theirs' > /dev/null";

    wxEntryStart(argc, argv);
    double ours = 0, theirs = 0;
    int wrong = 0;
    {
        BenchProgram program;
        if (!program.ok) return 1;
        FileMerge merge(dir);
        std::vector<double> a, b;
        // A first md5sum brings the files into the page cache.
        if (system(md5sum.c_str()) != 0) return 1;
        for (int r = 0; r < rounds; ++r)
        {
            auto shared = std::make_shared<CQxResolveRequest::State>();
            shared->merge = &merge;
            CQxResolveRequest request(shared);
            request.m_File = L"//depot/big.txt";
            CMerge3Dlg dialog(nullptr);
            dialog.SetRequest(&request, 0);
            // The opening digest of the result is not part of the accept.
            if (!dialog.Create()) return 1;
            const int accept = guiplatform::CommandIds::ToWx(IDC_MERGE_ACCEPT);
            wxCommandEvent click(wxEVT_BUTTON, accept);
            click.SetEventObject(dialog.FindWindow(accept));
            // The result now differs from what the dialog opened on.
            WriteText(dir + "/result", bytes, 5 + uint32_t(r));
            if (system(md5sum.c_str()) != 0) return 1;
            auto start = std::chrono::steady_clock::now();
            dialog.GetEventHandler()->ProcessEvent(click);
            a.push_back(Millis(start));
            if (request.m_Result != CQxResolveRequest::kEdit) ++wrong;
            start = std::chrono::steady_clock::now();
            if (system(md5sum.c_str()) != 0) return 1;
            b.push_back(Millis(start));
        }
        Settle();
        ours = Median(a);
        theirs = Median(b);
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    if (wrong)
    {
        std::fprintf(stderr, "bench_mergeaccept: the accept did not come out as an edit\n");
        return 1;
    }
    std::printf("merge accept      %8.2f ms (three digests of %zu MB, %d rounds)\n", ours,
                megabytes, rounds);
    std::printf("md5sum            %8.2f ms\n", theirs);
    std::printf("%-28s quorl/std = %.2f\n", "merge accept", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
