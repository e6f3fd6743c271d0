/*
 * Checks registry export and crash reporting from the value formatters up to a real crash.
 * Formatter tests compare text built from fixed values and a hand-written crash record. The
 * fixture gives each test its own directory and points the XDG variables at it before opening a
 * store, so the store, the export and the spawned probe program work on test settings. Probe tests
 * run that program as a child, since the crash ends the process, then judge its wait status and
 * the report files it left. Secret values planted in the settings must not turn up in what is
 * written.
 */
#include "QxCrashReport.h"
#include "QxRegistryExport.h"
#include "RegistryStore.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// Makes ASCII expectations possible: a code unit of 0x80 or above becomes one '?', so positions in
// the result match those in the UTF-16 text.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// A file that cannot be opened reads as an empty string, so a check that some text is absent means
// something only beside one that finds expected text.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// UTF-16 little-endian bytes as ASCII text (other characters as '?').
std::string FromUtf16(const std::string& bytes)
{
    // The byte order mark is not stripped: callers cut two bytes first, or get a leading '?'. A
    // trailing odd byte is dropped. The casts to unsigned char keep bytes such as 0xff from
    // sign-extending into the other half of the unit.
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    return Narrow(text);
}

class CrashReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name keep parallel runs apart; removing the directory first clears
        // what an earlier process with the same id left.
        dir = fs::temp_directory_path() /
              ("quorl-crash-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
        fs::create_directories(dir / "machine");
        // Must precede the store below, and the child inherits both through environ. The machine
        // directory stays empty, which is what makes the HKLM exports fail.
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (dir / "machine").c_str(), 1);
        platform::RegistryStore user(platform::RegistryStore::kUser);
        ASSERT_EQ(user.SetString("Software\\Tessaryn\\Quorl\\Options", "Editor", "vi\t-R"), 0);
        ASSERT_EQ(
            user.SetNumber("Software\\Tessaryn\\Quorl\\Options", "AllowExceptionReporting", 1), 0);
        // This value and the next share a marker word, so one search of a report covers both.
        ASSERT_EQ(user.SetString("Software\\Tessaryn\\environment", "QXPASSWD", "s3cret-pass"), 0);
        ASSERT_EQ(
            user.SetString("Software\\Tessaryn\\environment", "QXTICKETS", "/tmp/s3cret-tickets"),
            0);
        ASSERT_EQ(user.SetString("Software\\Tessaryn\\environment", "QXPORT", "demo:1666"), 0);
        // Lies beside the exported tree: it must stay out of the first export and is the subject
        // of the second.
        ASSERT_EQ(user.SetString("Software\\Other", "Outside", "no"), 0);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the probe; its wait status.
    int RunProbe(const char* mode, const char* answer)
    {
        // The probe gets this base as its last argument; reports are looked for in error_reports
        // below it.
        const std::string base = (dir / "reports").string();
        fs::create_directories(base);
        char* argv[] = {const_cast<char*>(QUORL_CRASH_PROBE), const_cast<char*>(mode),
                        const_cast<char*>(answer), const_cast<char*>(base.c_str()), nullptr};
        pid_t pid = 0;
        // A failed spawn returns -1, which the Linux wait macros count as neither exited nor
        // signalled, so the callers' assertions fail on it.
        if (posix_spawn(&pid, QUORL_CRASH_PROBE, nullptr, nullptr, argv, environ) != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
    std::vector<fs::path> Reports() const
    {
        // The existence check matters because directory_iterator throws on a missing directory,
        // and no directory is the normal result when no report was written. The order of entries
        // is unspecified.
        std::vector<fs::path> found;
        if (fs::exists(dir / "reports" / "error_reports"))
            for (const auto& entry : fs::directory_iterator(dir / "reports" / "error_reports"))
                found.push_back(entry.path());
        return found;
    }

    fs::path dir;
};
} // namespace

TEST(RegistryExportTest, ValueLines)
{
    const auto bytes = [](const std::string& s)
    { return std::vector<uint8_t>(s.begin(), s.end()); };
    // Bytes 0, 13, 26 up to 19 * 13 = 247 (f7) fit without wrapping, and show that twenty bytes
    // stay on one line.
    std::vector<uint8_t> twenty;
    for (uint8_t i = 0; i < 20; ++i)
        twenty.push_back(static_cast<uint8_t>(i * 13));
    // The rows cover a tab written as \09, escaped quotes and backslashes, an empty name, and
    // little-endian numbers: bytes 78 56 34 12 give dword:12345678. A type without a form of its
    // own carries its number, as in hex(7).
    const struct
    {
        std::string name;
        RegistryExportType type;
        std::vector<uint8_t> data;
        std::string expected;
    } cases[] = {
        {"Editor", RegistryExportType::kString, bytes("vi\t-R"), "\"Editor\"=\"vi\\09-R\""},
        {"a\"b", RegistryExportType::kString, bytes("C:\\x \"q\""),
         "\"a\\\"b\"=\"C:\\\\x \\\"q\\\"\""},
        {"", RegistryExportType::kString, bytes(""), "\"\"=\"\""},
        {"On", RegistryExportType::kDword, {1, 0, 0, 0}, "\"On\"=dword:00000001"},
        {"Big", RegistryExportType::kDword, {0x78, 0x56, 0x34, 0x12}, "\"Big\"=dword:12345678"},
        {"Bin", RegistryExportType::kBinary, twenty,
         "\"Bin\"=hex:00,0d,1a,27,34,41,4e,5b,68,75,82,8f,9c,a9,b6,c3,d0,dd,ea,f7"},
        {"Multi", static_cast<RegistryExportType>(7), {0x61, 0}, "\"Multi\"=hex(7):61,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(FormatRegistryValue(c.name, c.type, c.data)), c.expected) << c.name;
    // A name of non-ASCII text stays text.
    EXPECT_EQ(FormatRegistryValue("\xc3\xa9", RegistryExportType::kString, {})[1], u'\u00e9');
}

TEST_F(CrashReportTest, ExportWritesTheTreeWithoutSecrets)
{
    const std::string file = (dir / "REGISTRY.TXT").string();
    ASSERT_TRUE(ExportRegistryKey("HKCU\\Software\\Tessaryn", file.c_str()));
    const std::string raw = ReadFile(file);
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(raw.substr(0, 2), std::string("\xff\xfe"));
    const std::string text = FromUtf16(raw.substr(2));
    EXPECT_EQ(text.rfind("REGEDIT4\r\n", 0), 0u) << text;
    const size_t root = text.find("\r\n[HKEY_CURRENT_USER\\Software\\Tessaryn]\r\n");
    // QXPORT must follow the header directly, so a secret value written between them would also
    // break this match.
    const size_t env = text.find(
        "\r\n[HKEY_CURRENT_USER\\Software\\Tessaryn\\environment]\r\n\"QXPORT\"=\"demo:1666\"\r\n");
    const size_t quorl = text.find("\r\n[HKEY_CURRENT_USER\\Software\\Tessaryn\\Quorl]\r\n");
    const size_t options = text.find("[HKEY_CURRENT_USER\\Software\\Tessaryn\\Quorl\\Options]\r\n");
    ASSERT_NE(root, std::string::npos) << text;
    ASSERT_NE(env, std::string::npos) << text;
    ASSERT_NE(quorl, std::string::npos) << text;
    ASSERT_NE(options, std::string::npos) << text;
    // A parent comes before its children. The environment key precedes its sibling although 'Q'
    // sorts before 'e' in byte order, so case does not decide the order.
    EXPECT_LT(root, env);
    EXPECT_LT(env, quorl);
    EXPECT_LT(quorl, options);
    EXPECT_NE(text.find("\"AllowExceptionReporting\"=dword:00000001\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Editor\"=\"vi\\09-R\"\r\n"), std::string::npos);
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(text.find("QXPASSWD"), std::string::npos);
    EXPECT_EQ(text.find("Outside"), std::string::npos);

    // A second export appends, without a second header.
    ASSERT_TRUE(ExportRegistryKey("HKEY_CURRENT_USER\\Software\\Other", file.c_str()));
    // The earlier text must remain an unchanged prefix; searching from position 1 steps over the
    // one header allowed, at position 0.
    const std::string both = FromUtf16(ReadFile(file).substr(2));
    EXPECT_EQ(both.find("REGEDIT4", 1), std::string::npos);
    EXPECT_EQ(both.rfind(text, 0), 0u);
    EXPECT_NE(both.find("[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Outside\"=\"no\""),
              std::string::npos);
}

TEST_F(CrashReportTest, AFailedExportKeepsWhatTheFileHeld)
{
    const std::string file = (dir / "REGISTRY.TXT").string();
    ASSERT_TRUE(ExportRegistryKey("HKCU\\Software\\Tessaryn", file.c_str()));
    const std::string before = ReadFile(file);
    // No machine store: that export fails and takes nothing away.
    EXPECT_FALSE(ExportRegistryKey("HKLM\\Software\\Tessaryn", file.c_str()));
    EXPECT_EQ(ReadFile(file), before);
    // In turn: an empty path, a root with no subkey, a root in lower case, an unsupported root,
    // and a key that does not exist.
    const char* bad[] = {"", "HKCU", "hkcu\\Software\\Tessaryn", "HKCR\\Software",
                         "HKCU\\Software\\Missing"};
    for (const char* path : bad)
        EXPECT_FALSE(ExportRegistryKey(path, file.c_str())) << path;
    EXPECT_FALSE(ExportRegistryKey("HKCU\\Software\\Tessaryn", ""));
    EXPECT_EQ(ReadFile(file), before);
    // A failed first export leaves no file behind.
    EXPECT_FALSE(ExportRegistryKey("HKLM\\Software\\Tessaryn", (dir / "none.txt").c_str()));
    EXPECT_FALSE(fs::exists(dir / "none.txt"));
}

TEST(CrashLogTest, StackLinesArePaddedAndShownAsCharacters)
{
    // Addresses, registers and stack words are hexadecimal; the signal number is decimal. The one
    // mapping holds frame 401000 but not 999, so both a named and an unnamed frame are covered.
    const std::string record =
        "kind signal\nsignal 11\ncode 1\naddress 0\nwrite 1\npid 42\ntime 0\n"
        "program /opt/quorl/bin/quorl\nreg RIP 401000\nreg SegCs 33\n"
        "ipbytes c7 00 ?? 00\nstackstart 7ffc0000\n"
        "stack 6867666564636261\nstack 0\nstack 1\nstack 2\nstack 41\n"
        "frame 401000\nframe 999\nmaps\n"
        "00400000-00402000 r-xp 00000000 08:01 12 /opt/quorl/bin/quorl\n";
    const CQxCrashRecord r = ParseCrashRecord(record);
    const std::string log = FormatCrashLog(r);
    EXPECT_EQ(log.rfind("quorl caused an Access Violation (11) \r\nin module quorl at "
                        "0033:0000000000401000.\r\n",
                        0),
              0u)
        << log;
    EXPECT_NE(log.find("Write to location 0000000000000000 caused an access violation.\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("c7 00 ?? 00 "), std::string::npos);
    // Four words fill a line. 6867666564636261 is stored low byte first, hence abcdefgh; the other
    // three words give 24 dots.
    EXPECT_NE(log.find("0x000000007ffc0000: 6867666564636261 0000000000000000 0000000000000001 "
                       "0000000000000002 abcdefgh........................\r\n"),
              std::string::npos)
        << log;
    // The fifth word starts 4 * 8 = 0x20 bytes on. Three missing words of 17 columns each, plus
    // the space after the present one, keep the character column aligned.
    EXPECT_NE(log.find("0x000000007ffc0020: 0000000000000041" + std::string(3 * 17 + 1, ' ') +
                       "A.......\r\n"),
              std::string::npos)
        << log;
    // Size is the mapping's end less its start: 402000 - 400000 = 2000.
    EXPECT_NE(log.find("Module 1\r\n/opt/quorl/bin/quorl\r\nImage Base: 0x0000000000400000  Image "
                       "Size: 0x00002000"),
              std::string::npos);
    EXPECT_NE(log.find("===== [end of ERRORLOG.TXT] ====="), std::string::npos);
    const std::string trace = FormatCrashBacktrace(r);
    // Offsets count from the module's base, 401000 - 400000 = 1000; outside all modules the
    // address itself is the offset.
    EXPECT_NE(trace.find("#0   0x0000000000401000 quorl+0x1000\r\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("#1   0x0000000000000999 ??+0x999\r\n"), std::string::npos);
}

TEST_F(CrashReportTest, ACrashWithReportingOnAndYesWritesTheReport)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers take the fatal signals and the bad store in this build";
#endif
    const int status = RunProbe("on", "yes");
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // After writing a report the probe exits with 255 instead of dying from the signal, which
    // tells this path from the refused one.
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].filename().string().rfind("crash_probe_", 0), 0u);
    const std::string log = ReadFile(reports[0] / "ERRORLOG.TXT");
    EXPECT_NE(log.find("crash_probe caused an Access Violation (11)"), std::string::npos) << log;
#if defined(__x86_64__)
    EXPECT_NE(log.find("Write to location 0000000000000000 caused an access violation."),
              std::string::npos);
    EXPECT_NE(log.find("RIP:   0x"), std::string::npos) << log;
#endif
    EXPECT_NE(log.find("Stack:\r\n0x"), std::string::npos);
    EXPECT_NE(log.find("/crash_probe\r\nImage Base"), std::string::npos);
    const std::string trace = ReadFile(reports[0] / "BACKTRACE.TXT");
    EXPECT_NE(trace.find("crash_probe+0x"), std::string::npos) << trace;
    // The byte order mark is left in here and turns into '?', which does not disturb the searches.
    const std::string registry = FromUtf16(ReadFile(reports[0] / "REGISTRY.TXT"));
    EXPECT_NE(registry.find("[HKEY_CURRENT_USER\\Software\\Tessaryn\\Quorl\\Options]"),
              std::string::npos);
    for (const fs::path& file : {reports[0] / "ERRORLOG.TXT", reports[0] / "BACKTRACE.TXT"})
        EXPECT_EQ(ReadFile(file).find("s3cret"), std::string::npos) << file;
    EXPECT_EQ(registry.find("s3cret"), std::string::npos);
}

TEST_F(CrashReportTest, NoReportWithoutTheSettingOrTheAnswer)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers take the fatal signals and the bad store in this build";
#endif
    // Each pair withholds one of the two conditions. Both runs share a directory, so it must still
    // be empty after the second.
    for (const auto& [mode, answer] : {std::pair{"off", "yes"}, std::pair{"on", "no"}})
    {
        const int status = RunProbe(mode, answer);
        ASSERT_TRUE(WIFSIGNALED(status)) << mode << answer << status;
        // Without a report the crash keeps its ordinary outcome: the parent sees death by SIGSEGV.
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        EXPECT_TRUE(Reports().empty()) << mode << answer;
    }
}

TEST_F(CrashReportTest, AnEscapingExceptionWritesTheReport)
{
    const int status = RunProbe("throw", "yes");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string log = ReadFile(reports[0] / "ERRORLOG.TXT");
    EXPECT_NE(log.find("crash_probe caused an Unhandled Exception"), std::string::npos) << log;
    // The exception's own message must reach the log, and the exit status matches that of a
    // reported signal.
    EXPECT_NE(log.find("Exception: probe exception\r\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(reports[0] / "REGISTRY.TXT"));
}
