// The buffered text class and the gzip layer against the host's tools
// over the same files (in the page cache): reading and writing a large
// CR LF text file against cat, compressing against gzip -6 and
// uncompressing against gzip -dc. The tools start without a shell, their
// output going straight to its file. The counter "ratio" is the tool's
// median wall time over ours: above 1 we are faster.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "../tests/support/PlainTestFile.h"
#include "BenchChild.h"
#include "BenchRatio.h"
#include "FileSys.h"

namespace
{
constexpr int kLines = 1 << 20; // about 64 MiB with CR LF

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Files
{
    ScratchDir dir;
    std::string crlf = dir / "text.crlf";
    std::string lf = dir / "text.lf";
    std::string gz = dir / "text.gz";
    std::string out = dir / "out";
    std::string lfContent;

    Files()
    {
        std::string a, b;
        a.reserve(size_t(kLines) * 64);
        b.reserve(size_t(kLines) * 64);
        uint32_t x = 1;
        for (int i = 0; i < kLines; ++i)
        {
            std::string line = std::to_string(i) + " ";
            for (int len = 20 + int(x % 40); int(line.size()) < len;)
            {
                x = x * 1664525 + 1013904223;
                line += char('a' + (x >> 27));
            }
            a += line + "\r\n";
            b += line + "\n";
        }
        WriteBytes(crlf, a);
        WriteBytes(lf, b);
        lfContent = b;
        if (!RunChild({"gzip", "-6", "-c", lf}, gz).ok) gz.clear();
    }
};

Files& Data()
{
    static Files files;
    return files;
}

int64_t Bytes(const std::string& name)
{
    return int64_t(ReadBytes(name).size());
}

// Runs ours and the tool (its output to out) once per iteration; ours is
// the reported time.
template <class Ours>
void Against(benchmark::State& state, const std::vector<std::string>& tool, const std::string& out,
             Ours ours, int64_t bytes)
{
    std::vector<double> mine, theirs;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        if (!ours())
        {
            state.SkipWithError("our side failed");
            return;
        }
        double t = Seconds(start);
        mine.push_back(t);
        state.SetIterationTime(t);
        ChildUsage peer = RunChild(tool, out);
        if (!peer.ok)
        {
            state.SkipWithError("the tool failed");
            return;
        }
        theirs.push_back(peer.seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["ratio"] = Median(mine) > 0 ? Median(theirs) / Median(mine) : 0;
}

// Reads the whole file through a file object of the type.
bool ReadThrough(FileSysType type, const std::string& name)
{
    std::unique_ptr<FileSys> f(FileSys::NewForType(type));
    f->SetPath(StrPtr(name.c_str()));
    Error e;
    f->Open(FOM_READ, &e);
    char buf[65536];
    int n;
    while ((n = f->Read(buf, sizeof buf, &e)) > 0)
        benchmark::DoNotOptimize(buf[0]);
    f->Close(&e);
    return !e.Test();
}

// Writes the content through a file object of the type.
bool WriteThrough(FileSysType type, const std::string& content, const std::string& to)
{
    std::unique_ptr<FileSys> f(FileSys::NewForType(type));
    f->SetPath(StrPtr(to.c_str()));
    Error e;
    f->Open(FOM_WRITE, &e);
    for (size_t at = 0; at < content.size() && !e.Test(); at += 65536)
        f->Write(content.data() + at, int(std::min<size_t>(65536, content.size() - at)), &e);
    f->Close(&e);
    return !e.Test();
}

void CrLfReadAgainstCat(benchmark::State& state)
{
    Files& d = Data();
    Against(
        state, {"cat", d.crlf}, "/dev/null",
        [&] { return ReadThrough(FST_TEXT | FST_L_CRLF, d.crlf); }, Bytes(d.crlf));
}

void CrLfWriteAgainstCat(benchmark::State& state)
{
    Files& d = Data();
    Against(
        state, {"cat", d.crlf}, d.out,
        [&] { return WriteThrough(FST_TEXT | FST_L_CRLF, d.lfContent, d.out); }, Bytes(d.crlf));
}

void GzipAgainstGzip6(benchmark::State& state)
{
    Files& d = Data();
    Against(
        state, {"gzip", "-6", "-c", d.lf}, d.out,
        [&] { return WriteThrough(FST_BINARY | FST_C_GZIP, d.lfContent, d.out); }, Bytes(d.lf));
}

void GunzipAgainstGzipDc(benchmark::State& state)
{
    Files& d = Data();
    if (d.gz.empty())
    {
        state.SkipWithError("no gzip here");
        return;
    }
    Against(
        state, {"gzip", "-dc", d.gz}, "/dev/null",
        [&] { return ReadThrough(FST_BINARY | FST_C_GZIP, d.gz); }, Bytes(d.lf));
}
} // namespace

BENCHMARK(CrLfReadAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CrLfWriteAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GzipAgainstGzip6)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GunzipAgainstGzipDc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
