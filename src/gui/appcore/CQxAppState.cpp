/*
 * Keeps the process-wide pointer to the application state and the parts of that state that need
 * more than an atomic field. The texts and the root query share one mutex and are copied in and
 * out, so no caller holds a reference into them. The server lock calls pass through to
 * m_ServerState and then let the host, if there is one, refresh the cursor.
 */
#include "CQxAppState.h"

#include "CQxAppHost.h"

namespace
{
std::atomic<CQxAppState*> installed{nullptr};
}

CQxAppState* GetAppState()
{
    return installed.load(std::memory_order_acquire);
}

void SetAppState(CQxAppState* state)
{
    // Paired with the acquire in GetAppState: a thread that sees the pointer also sees what was
    // written to the state before it was installed. The pointer is not owned here.
    installed.store(state, std::memory_order_release);
}

bool CQxAppState::HasMainWindow() const
{
    // Read once, so the zero test and the bus lookup concern the same target.
    guiplatform::TargetId id = GetMainWindow();
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    return id && bus && bus->IsRegistered(id);
}

void CQxAppState::SetVersionText(const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_TextLock);
    m_VersionText = text;
}

std::string CQxAppState::GetVersionText() const
{
    std::lock_guard<std::mutex> hold(m_TextLock);
    return m_VersionText;
}

void CQxAppState::SetDiffPath(const std::wstring& path)
{
    std::lock_guard<std::mutex> hold(m_TextLock);
    m_DiffPath = path;
}

std::wstring CQxAppState::GetDiffPath() const
{
    std::lock_guard<std::mutex> hold(m_TextLock);
    return m_DiffPath;
}

void CQxAppState::SetServerRootQuery(std::function<std::wstring()> query)
{
    std::lock_guard<std::mutex> hold(m_TextLock);
    m_ServerRootQuery = std::move(query);
}

std::wstring CQxAppState::GetClientRoot() const
{
    std::lock_guard<std::mutex> hold(m_TextLock);
    return m_ClientRoot;
}

bool CQxAppState::SetClientRoot(const std::wstring& given)
{
    std::wstring root = given;
    size_t lineEnd = root.find_first_of(L"\r\n");
    if (lineEnd != std::wstring::npos)
    {
        // A root with alternatives: the server knows which one applies
        // on this host. The query runs a server call, so no lock is held.
        std::function<std::wstring()> query;
        {
            std::lock_guard<std::mutex> hold(m_TextLock);
            // m_TextLock is not recursive: a query that called GetClientRoot under it would block
            // itself.
            query = m_ServerRootQuery;
        }
        std::wstring reported = query ? query() : std::wstring();
        root = reported.empty() ? root.substr(0, lineEnd) : reported;
    }
    // Quotes go before slashes, since a slash inside the quotes is last only once they are gone:
    // "/home/a/" in quotes becomes /home/a. A reported root is trimmed in the same way.
    while (!root.empty() && root.front() == L'"')
        root.erase(0, 1);
    while (!root.empty() && root.back() == L'"')
        root.pop_back();
    while (root.size() > 1 && root.back() == L'/')
        root.pop_back();
    if (root.empty()) root = L"/";
    {
        std::lock_guard<std::mutex> hold(m_TextLock);
        m_ClientRoot = root;
    }
    // The root is stored even when the answer is false, as for "/".
    return root.size() != 1;
}

bool CQxAppState::ParseSubmitOptions(const std::wstring& value)
{
    int options = 0;
    // Words are found anywhere in the value and the first match wins: "revertunchanged+reopen"
    // gives 2 + 4 = 6. "reopen" alone stays 0.
    if (value.find(L"revert") != std::wstring::npos)
        options = 2;
    else if (value.find(L"leave") != std::wstring::npos)
        options = 3;
    else if (value.find(L"submit") != std::wstring::npos)
        options = 1;
    if (options && value.find(L"reopen") != std::wstring::npos) options += 4;
    // Stored even when nothing was found, so an unknown value clears the earlier options.
    m_SubmitOptions.store(options, std::memory_order_relaxed);
    return options != 0;
}

bool CQxAppState::GetServerLock(int& key)
{
    bool got = m_ServerState.GetServerLock(key);
    // A failed attempt leaves the cursor alone.
    if (got)
        if (CQxAppHost* host = GetHost()) host->RefreshCursor();
    return got;
}

void CQxAppState::ReleaseServerLock(int& key)
{
    m_ServerState.ReleaseServerLock(key);
    if (CQxAppHost* host = GetHost()) host->RefreshCursor();
}
