// DepotFixture: the command fixture with the test server answering from
// an in-memory depot given as JSON text, and the positional arguments of
// each server call the client made. BobAtWsFixture: the settings' user
// and workspace without a server.
#pragma once

#include <cstdio>

#include "CommandFixture.h"

// User "bob" of workspace "ws", for the records that compare with them.
class BobAtWsFixture : public CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        app.m_Settings.SetUser(L"bob", false, false, false);
        app.m_Settings.SetClient(L"ws", false, false, false);
        app.m_Settings.UpdateUserAtClient();
    }
};

class DepotFixture : public CommandFixture
{
protected:
    // The depot's workspace "ws" of user "bob" has its root in the test
    // folder ("<dir>/ws"); "%ROOT%" in the text stands for it. The server
    // ends after that many connections.
    void StartDepot(std::string depot, int connections = 1,
                    const std::vector<std::string>& more = {})
    {
        root = dir + "/ws";
        for (size_t at; (at = depot.find("%ROOT%")) != std::string::npos;)
            depot.replace(at, 6, root);
        std::ofstream(dir + "/depot.json")
            << "{\"connections\": " << connections << ", \"depot\": " << depot << "}";
        app.m_ServerState.m_ServerLevel = 40; // as the server will announce
        // A server started before in this test left its port and record.
        std::remove((dir + "/port").c_str());
        std::remove((dir + "/record").c_str());
        StartServer(dir + "/depot.json", more);
    }

    // The positional arguments of every call of that function, in order.
    std::vector<std::vector<std::string>> CallArgs(const std::string& function) const
    {
        std::vector<std::vector<std::string>> calls;
        std::map<std::string, size_t> index; // "conn seq" of a matching frame
        for (const auto& f : RecordEvents())
            if (f.size() >= 4 && f[0] == "frame" && f[3] == function)
            {
                index[f[1] + " " + f[2]] = calls.size();
                calls.emplace_back();
            }
            else if (f.size() >= 5 && f[0] == "var" && f[4].empty())
                if (auto it = index.find(f[1] + " " + f[2]); it != index.end())
                    calls[it->second].push_back(f.size() > 5 ? f[5] : std::string());
        return calls;
    }

    std::string root;
};
