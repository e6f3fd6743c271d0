// Conversion speed of the converters against glibc's iconv on the same
// generated text, both directions. The "ratio" counter is iconv's time
// over ours: above 1 we are faster.
//
//   bench_charsets [benchmark options]
//   QUORL_BENCH_MB=64 bench_charsets     (text size in MB of UTF-8, default 16)
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CharSetCvt.h"
#include "CharSetUTF8.h"
#include "CodePageTables.h"

namespace
{
// The shift by 20 turns megabytes into bytes, so 16 gives 16777216. A setting that atol reads as
// zero or less, such as a word, falls back to 16 like a missing one.
size_t TextBytes()
{
    const char* mb = std::getenv("QUORL_BENCH_MB");
    long n = mb ? std::atol(mb) : 16;
    return size_t(n > 0 ? n : 16) << 20;
}

// The value EncodeUTF8 returns is used as the number of bytes to append, so cp has to be a code
// point it can encode, in at most four bytes.
void PutUtf8(std::string& s, unsigned cp)
{
    unsigned char bytes[4];
    s.append(reinterpret_cast<char*>(bytes), size_t(CharSetUTF8::EncodeUTF8(cp, bytes, bytes + 4)));
}

// Text of words: ASCII words and words from the pool of the target's
// other characters, one in `foreign` of them foreign, lines of ~70.
std::string MakeText(const std::vector<unsigned>& pool, unsigned foreignPercent)
{
    // pool must not be empty when foreignPercent is above 0, since its size is the divisor of a
    // remainder.
    static const char letters[] = "etaoinshrdlucmfwypvbgkjqxz";
    size_t want = TextBytes();
    std::string s;
    // The last word may run past want by at most 8 characters of 4 bytes and a separator, which
    // the spare 64 bytes hold without a reallocation.
    s.reserve(want + 64);
    // The fixed seed gives the same text on every run, so results of different runs can be
    // compared.
    uint32_t seed = 12345;
    auto next = [&seed]
    {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after very few steps, and the remainders below
        // would show that; the shift drops them.
        return seed >> 8;
    };
    size_t lineStart = 0;
    while (s.size() < want)
    {
        int length = 1 + int(next() % 8);
        // Drawn once per word, as a percentage: with 40, about 40 words in 100 come wholly from
        // the pool.
        bool foreign = next() % 100 < foreignPercent;
        for (int i = 0; i < length; ++i)
            if (foreign)
                PutUtf8(s, pool[next() % pool.size()]);
            else
                s += letters[next() % 26];
        // Counted in bytes, so a line of three-byte characters holds far fewer than 70 of them.
        if (s.size() - lineStart > 70)
        {
            s += '\n';
            lineStart = s.size();
        }
        else
            s += ' ';
    }
    return s;
}

// Keeps the table's keys, used as Unicode code points, from `from` upwards and leaves out the
// private use area U+E000 to U+F8FF.
std::vector<unsigned> PoolOf(const CodePair* encode, int count, unsigned from)
{
    std::vector<unsigned> pool;
    for (int i = 0; i < count; ++i)
        if (encode[i].key >= from && (encode[i].key < 0xE000 || encode[i].key > 0xF8FF))
            pool.push_back(encode[i].key);
    return pool;
}

struct Case
{
    const char* name;
    int id;
    const char* iconvName;
    std::string utf8;   // the text in UTF-8
    // Empty until Cases() converts utf8 into it.
    std::string native; // the same text in the target charset
};

// Built on the first call, which comes from Run before its timed loop, and kept until exit, so
// references into it stay valid. Run finds an entry by its index, so the order here must match the
// names in Register.
std::vector<Case>& Cases()
{
    static std::vector<Case> cases = []
    {
        std::vector<Case> c;
        std::vector<unsigned> mixed;
        for (unsigned cp = 0xC0; cp < 0x180; ++cp)
            mixed.push_back(cp);
        for (unsigned cp = 0x410; cp < 0x450; ++cp)
            mixed.push_back(cp);
        // Every seventh ideograph gives 2986 entries against 336 from the other ranges, so about
        // nine in ten foreign characters take three bytes in UTF-8.
        for (unsigned cp = 0x4E00; cp < 0x9FA5; cp += 7)
            mixed.push_back(cp);
        // These take four bytes in UTF-8 and a surrogate pair in UTF-16.
        for (unsigned cp = 0x1F600; cp < 0x1F650; ++cp)
            mixed.push_back(cp);
        c.push_back({"utf16le", CharSetApi::Utf16Le, "UTF-16LE", MakeText(mixed, 40), {}});
        // The table entry is picked by position, so reordering simpleCodePages would change this
        // pool without a compile error.
        c.push_back(
            {"cp1252",
             CharSetApi::WinAnsi,
             "CP1252",
             MakeText(PoolOf(simpleCodePages[6].pairs, simpleCodePages[6].pairCount, 0x80), 15),
             {}});
        c.push_back({"cp936",
                     CharSetApi::Cp936,
                     "CP936",
                     MakeText(PoolOf(cp936Encode, cp936EncodeCount, 0x80), 60),
                     {}});
        c.push_back({"shiftjis",
                     CharSetApi::ShiftJis,
                     "CP932",
                     MakeText(PoolOf(shiftjisEncode, shiftjisEncodeCount, 0x3000), 60),
                     {}});
        for (Case& k : c)
        {
            std::unique_ptr<CharSetCvt> cvt(CharSetCvt::NewForPair(CharSetApi::Utf8, k.id));
            int n = 0;
            char* out = cvt->ConvertNew(k.utf8.data(), int(k.utf8.size()), &n);
            if (!out)
            {
                std::fprintf(stderr, "bench_charsets: %s text does not convert\n", k.name);
                std::exit(1);
            }
            // The length is passed because UTF-16 text contains zero bytes: "e" is 65 00.
            k.native.assign(out, size_t(n));
            delete[] out;
        }
        return c;
    }();
    return cases;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One iteration converts the whole text with our converter (the timed
// part) and then with iconv; the ratio compares the two.
void Run(benchmark::State& state, size_t index, bool encode)
{
    Case& k = Cases()[index];
    const std::string& in = encode ? k.utf8 : k.native;
    const std::string& expect = encode ? k.native : k.utf8;
    std::unique_ptr<CharSetCvt> cvt(encode ? CharSetCvt::NewForPair(CharSetApi::Utf8, k.id)
                                           : CharSetCvt::NewForPair(k.id, CharSetApi::Utf8));
    // iconv_open takes the target first and the source second, the reverse of NewForPair.
    iconv_t cd = encode ? iconv_open(k.iconvName, "UTF-8") : iconv_open("UTF-8", k.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        state.SkipWithError("iconv_open failed");
        return;
    }
    // Four times the input covers the widest growth, such as ASCII doubling in UTF-16 or one code
    // page byte becoming three in UTF-8. Both converters write here, and the allocation stays
    // outside the timing.
    std::vector<char> out(in.size() * 4 + 16);
    double ours = 0, theirs = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        const char* s = in.data();
        char* d = out.data();
        cvt->Convert(s, in.data() + in.size(), d, out.data() + out.size());
        double t = Seconds(start);
        ours += t;
        // Only this time counts for the benchmark's own figures; iconv's is summed apart in
        // theirs.
        state.SetIterationTime(t);
        // Convert advances s and d, so this checks that all input was read and the output has the
        // expected length. The bytes themselves are not compared.
        if (s != in.data() + in.size() || size_t(d - out.data()) != expect.size())
        {
            state.SkipWithError("conversion stopped early");
            break;
        }

        start = std::chrono::steady_clock::now();
        // Puts the descriptor back into its initial state, as it is reused in every iteration.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(in.data());
        size_t il = in.size();
        char* op = out.data();
        size_t ol = out.size();
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        theirs += Seconds(start);
        if (r == size_t(-1) || il)
        {
            state.SkipWithError("iconv stopped early");
            break;
        }
    }
    iconv_close(cd);
    // Counts input bytes: UTF-8 when encoding, the target charset when decoding, so the two
    // directions' rates have different bases.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
    state.counters["iconv_MBps"] =
        theirs > 0 ? double(state.iterations()) * double(in.size()) / theirs / 1e6 : 0;
}

void Register()
{
    const char* names[] = {"utf16le", "cp1252", "cp936", "shiftjis"};
    for (size_t i = 0; i < 4; ++i)
        for (bool encode : {true, false})
        {
            std::string name = std::string(encode ? "utf8_to_" : "to_utf8_from_") + names[i];
            // The lambda runs after Register has returned, so i and encode are captured by value.
            benchmark::RegisterBenchmark(name.c_str(),
                                         [i, encode](benchmark::State& s) { Run(s, i, encode); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
        }
}
} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
