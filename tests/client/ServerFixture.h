// ServerFixture: the scripted test server as a subprocess on a loopback
// port, with its record read back afterwards. Start it with the switches
// of a case (a fault, a scenario file), connect to Port(), then Finish()
// to wait for its exit status and read what it recorded.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessSpawn.h"

// A loopback port that nobody listens on (bound, then released).
inline int FreePort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

class ServerFixture : public ::testing::Test
{
protected:
    struct Frame
    {
        int seq = 0;
        std::string func;
        bool compressed = false;
        std::string rawHex;
        std::vector<std::pair<std::string, std::string>> vars; // in order
    };

    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorl-client-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }

    void TearDown() override
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A scenario file in the test's directory; its path.
    std::string WriteScenario(const std::string& json)
    {
        std::string path = dir + "/scenario.json";
        std::ofstream(path) << json;
        return path;
    }

    // Starts the server with these switches and waits for its port.
    void StartServer(const std::vector<std::string>& switches)
    {
        std::filesystem::remove(dir + "/port");
        std::string server = std::string(QUORL_TEST_DATA) + "/../../server/tessaryn_server";
        std::vector<std::string> argv = {"python3",        server,     "--port-file",
                                         dir + "/port",    "--record", dir + "/record",
                                         "--idle-timeout", "8"};
        argv.insert(argv.end(), switches.begin(), switches.end());
        platform::SpawnIo io;
        io.out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(platform::SpawnProcess(argv, io, pid), 0);
        close(io.out);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::ifstream f(dir + "/port");
            if (f >> port) return;
            int status;
            ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the test server ended at start";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "the test server wrote no port";
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

    // Waits for the server's exit (it ends by itself) and reads the
    // record; the exit status, or -1 when it had to be killed.
    int Finish()
    {
        int status = -1;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid > 0)
        {
            int s;
            if (waitpid(pid, &s, WNOHANG) == pid)
            {
                status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
                pid = -1;
            }
            else if (std::chrono::steady_clock::now() > deadline)
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                pid = -1;
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ReadRecord();
        return status;
    }

    const Frame* FrameAt(int seq) const
    {
        for (const Frame& f : frames)
            if (f.seq == seq) return &f;
        return nullptr;
    }

    static std::string Unescape(const std::string& s)
    {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == '%' && i + 2 < s.size())
            {
                out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else
                out += s[i];
        return out;
    }

    static std::string Hex(const std::string& bytes)
    {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes)
        {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }

    std::string dir;
    pid_t pid = -1;
    int port = 0;
    std::vector<std::string> record; // every line
    std::vector<Frame> frames;       // what the client sent, in order

private:
    void ReadRecord()
    {
        std::ifstream in(dir + "/record");
        std::string line;
        while (std::getline(in, line))
        {
            record.push_back(line);
            std::vector<std::string> f;
            std::stringstream ss(line);
            std::string field;
            while (std::getline(ss, field, '\t'))
                f.push_back(Unescape(field));
            if (f.size() >= 6 && f[0] == "frame")
            {
                Frame fr;
                fr.seq = std::stoi(f[2]);
                fr.func = f[3];
                fr.compressed = f[4] == "1";
                fr.rawHex = f[5];
                frames.push_back(fr);
            }
            else if (f.size() >= 5 && f[0] == "var" && !frames.empty())
                frames.back().vars.emplace_back(f[4], f.size() > 5 ? f[5] : "");
        }
    }
};
