// Local digests of workspace files (the check whether a file still holds
// the server's revision), against md5sum over the same files, run side
// by side on files in the page cache. The workspace is 1 GB of 10 KB text
// files unless --megabytes=N asks for another size. The counter "ratio"
// is our time over md5sum's: above 1 we are slower.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CQxAppState.h"
#include "QxLocalFileDigest.h"
#include "QxWideText.h"

namespace
{
constexpr size_t kFileBytes = 10 * 1024;
constexpr size_t kFilesPerFolder = 1000;
long long megabytes = 1024;

struct Workspace
{
    std::string root, list;
    std::vector<CQxFileFacts> files;
};

// Text files of lines of varying length, each file different.
bool MakeWorkspace(Workspace& ws)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorl-digest-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    ws.root = pattern;
    ws.list = ws.root + "/files.list";
    size_t count = size_t(megabytes * 1024 * 1024 / kFileBytes);
    std::ofstream list(ws.list, std::ios::binary);
    uint32_t x = 7;
    std::string content(kFileBytes, ' ');
    for (size_t i = 0; i < count; ++i)
    {
        std::string folder = ws.root + "/d" + std::to_string(i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0) mkdir(folder.c_str(), 0755);
        for (size_t k = 0; k < content.size(); ++k)
        {
            x = x * 1664525 + 1013904223;
            content[k] = (x >> 27) == 0 ? '\n' : char('a' + (x >> 24) % 26);
        }
        content.back() = '\n';
        std::string path = folder + "/f" + std::to_string(i) + ".c";
        std::ofstream(path, std::ios::binary) << content;
        list << path << '\0';
        CQxFileFacts f;
        f.clientPath = WideFromUtf8(path);
        f.headType = L"text";
        f.isTextFile = true;
        ws.files.push_back(std::move(f));
    }
    return bool(list);
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void LocalDigestAgainstMd5sum(benchmark::State& state)
{
    CQxAppState app; // the server's character set: none, no connection
    SetAppState(&app);
    Workspace ws;
    if (!MakeWorkspace(ws))
    {
        state.SkipWithError("cannot write the workspace");
        return;
    }
    // Both sides read every file; md5sum gets them in batches, as xargs
    // hands them over, so that starting it costs little.
    std::string command = "xargs -0 -a '" + ws.list + "' md5sum > '" + ws.root + "/sums'";
    std::string first;
    if (system(command.c_str()) != 0 || !std::getline(std::ifstream(ws.root + "/sums"), first))
        state.SkipWithError("md5sum failed");

    // Our digest of the first file must be md5sum's.
    std::wstring digest;
    if (!ws.files.empty() && GetLocalFileDigest(ws.files[0], digest, -1, true) == 1)
    {
        std::string upper = first.substr(0, 32);
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (Utf8FromWide(digest) != upper) state.SkipWithError("the digests differ from md5sum's");
    }

    double ours = 0, theirs = 0;
    int failures = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (const CQxFileFacts& f : ws.files)
            if (GetLocalFileDigest(f, digest, -1, true) != 1) ++failures;
        double t = Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = std::chrono::steady_clock::now();
        if (system(command.c_str()) != 0)
        {
            state.SkipWithError("md5sum failed");
            break;
        }
        theirs += Seconds(start);
    }
    std::error_code ec;
    std::filesystem::remove_all(ws.root, ec);
    SetAppState(nullptr);
    if (failures) state.SkipWithError("a file could not be digested");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ws.files.size() * kFileBytes));
    state.counters["files"] = double(ws.files.size());
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    std::printf(
        "local digests of %zu files of 10 KB: ours %.3f s, md5sum %.3f s, ours/md5sum = %.2f\n",
        ws.files.size(), ours / double(state.iterations()), theirs / double(state.iterations()),
        theirs > 0 ? ours / theirs : 0);
}
} // namespace

BENCHMARK(LocalDigestAgainstMd5sum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // --megabytes=N: the workspace's size (default 1024).
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i)
        if (std::strncmp(argv[i], "--megabytes=", 12) == 0)
            megabytes = std::max(1LL, std::atoll(argv[i] + 12));
        else
            rest.push_back(argv[i]);
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
