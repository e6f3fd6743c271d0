// Local digests of workspace files against the server's digest, checked
// with md5sum of the server's form of each file; and the connection
// set-up's port change on a worker.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>

#include "CQxSettingsHost.h"
#include "CommandFixture.h"
#include "QxLocalFileDigest.h"
#include "QxResourceIds.h"

namespace
{
class LocalDigest : public CommandFixture
{
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // md5sum's digest of the bytes, upper-cased as the server gives it.
    std::wstring Md5sum(const std::string& bytes)
    {
        std::string path = Write("server-form", bytes);
        FILE* p = popen(("md5sum '" + path + "'").c_str(), "r");
        char hex[33] = {};
        bool ok = p && fread(hex, 1, 32, p) == 32;
        if (p) pclose(p);
        EXPECT_TRUE(ok);
        std::wstring out;
        for (char c : std::string(hex))
            out += wchar_t(std::toupper(static_cast<unsigned char>(c)));
        return out;
    }
    CQxFileFacts Facts(const std::string& path, const wchar_t* type, bool text, std::wstring digest)
    {
        CQxFileFacts f;
        f.clientPath = WideFromUtf8(path);
        f.headType = type;
        f.isTextFile = text;
        f.digest = std::move(digest);
        return f;
    }
    // The settings point at a port where nothing listens.
    void NoServer() { app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false); }
};

// What the settings store tells the program's main window.
struct ForwardingHost : CQxSettingsHost
{
    guiplatform::MessageBus* bus = nullptr;
    guiplatform::TargetId target = 0;
    std::wstring LoadStringResource(int) override { return {}; }
    void PostClientChanged(int) override {}
    void PostUserChanged(int) override {}
    void SendPortChanging() override
    {
        SendCommandFromAnyThread(bus, target, ID_CLOSE_MODELESS_WINDOWS);
    }
    void ShowRegistryError(const std::wstring&) override {}
    void SetCrashReportEnabled(bool) override {}
};
} // namespace

TEST_F(LocalDigest, WorkspaceFilesAgainstTheServersForm)
{
    NoServer(); // the connection is ready: none is made
    const std::string lfText = "line one\nline two\n\nend\n";
    const std::string crlfText = "line one\r\nline two\r\n\r\nend\r\n";
    const std::string binary = std::string("\x89PNG\r\n\x1a\n\0\0\r\x01\xff", 14) + "tail\n";
    const std::wstring lfDigest = Md5sum(lfText), binaryDigest = Md5sum(binary),
                       crlfBytesDigest = Md5sum(crlfText);
    std::string lf = Write("lf.txt", lfText), crlf = Write("crlf.txt", crlfText),
                bin = Write("file.bin", binary), changed = Write("changed.bin", binary + "x");
    const int kError = -5;
    struct Row
    {
        const char* what;
        CQxFileFacts file;
        int result;
        std::wstring local; // the local digest; empty when there is none
    } rows[] = {
        {"LF text", Facts(lf, L"text", true, lfDigest), 1, lfDigest},
        {"LF text+kx", Facts(lf, L"text+kx", true, lfDigest), 1, lfDigest},
        // Local text is LF here: CRs in a workspace file are content.
        {"CR LF text", Facts(crlf, L"text", true, lfDigest), 0, crlfBytesDigest},
        {"CR LF as binary", Facts(crlf, L"binary", false, crlfBytesDigest), 1, crlfBytesDigest},
        {"binary", Facts(bin, L"binary+F", false, binaryDigest), 1, binaryDigest},
        {"changed binary", Facts(changed, L"binary", false, binaryDigest), 0, L""},
        {"missing file", Facts(dir + "/absent", L"text", true, lfDigest), kError, L""},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(IsLocalFileUnchanged(r.file, kError, true), r.result);
        std::wstring local = L"stale";
        EXPECT_EQ(GetLocalFileDigest(r.file, local, kError, true), r.result == kError ? kError : 1);
        if (!r.local.empty())
        {
            EXPECT_EQ(local, r.local);
        }
        if (r.result == kError)
        {
            EXPECT_EQ(local, L"");
        }
    }
}

TEST_F(LocalDigest, WithoutServerDigestNothingIsRead)
{
    NoServer();
    // Neither the file nor the connection is touched: both would fail.
    CQxFileFacts file = Facts(dir + "/absent", L"binary", false, L"");
    EXPECT_EQ(IsLocalFileUnchanged(file, -5, false), 1);
    EXPECT_EQ(IsLocalFileUnchanged(file, -5, true), 1);
}

TEST_F(LocalDigest, TemporaryConnection)
{
    std::string lf = Write("lf.txt", "a\nb\n");
    CQxFileFacts file = Facts(lf, L"text", true, Md5sum("a\nb\n"));

    NoServer();
    EXPECT_EQ(IsLocalFileUnchanged(file, -5, false), 0);
    std::wstring local = L"stale";
    EXPECT_EQ(GetLocalFileDigest(file, local, -5, false), 0);
    EXPECT_EQ(local, L"");

    StartServer("connect.json");
    EXPECT_EQ(IsLocalFileUnchanged(file, -5, false), 1);
    EXPECT_EQ(FinishServer(), 0) << Record();
}

// A worker's connection set-up adopts the library's port while the
// user-interface thread waits for that worker: the port change must not
// wait for the user-interface thread in turn.
TEST_F(CommandFixture, WorkersPortChangeIsPostedWhileTheUiThreadWaitsForIt)
{
    struct Frame : guiplatform::ReplyTarget
    {
        intptr_t OnBusMessage(guiplatform::BusMessage& m) override
        {
            if (m.message == WM_COMMAND) commands.push_back(m.wParam);
            return 0;
        }
        std::vector<uintptr_t> commands;
    } frame;
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false); // run value, no default
    ForwardingHost settingsHost;
    settingsHost.bus = &bus;
    settingsHost.target = bus.Register(&frame);
    app.m_Settings.SetHost(&settingsHost);
    setenv("QXPORT", "127.0.0.1:2", 1);

    auto done = std::async(std::launch::async, [] { CGuiClient client; });
    bool finished = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) bus.Shutdown(); // breaks the worker's wait, so the test can end
    unsetenv("QXPORT");
    ASSERT_TRUE(finished) << "the worker waited for the user-interface thread";
    EXPECT_EQ(app.m_Settings.GetPort(true), L"127.0.0.1:2");

    EXPECT_TRUE(frame.commands.empty()); // posted, not yet delivered
    bus.DispatchPending();
    EXPECT_EQ(frame.commands, std::vector<uintptr_t>({ID_CLOSE_MODELESS_WINDOWS}));
    app.m_Settings.SetHost(nullptr);
    bus.Unregister(settingsHost.target);
}
