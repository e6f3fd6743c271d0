/*
 * Wraps a library connection so that it follows the application's settings and feeds server facts
 * back into the shared state. Construction seeds the port from the library if the store has none,
 * then applies the stored port, which in turn synchronises the character set. During a command,
 * the output callbacks call ReadServerProtocol before passing data to the newest command on the
 * stack. The static save and lookup functions work on a temporary client instead, so they never
 * touch a live connection. Without an application state, the synchronising and protocol steps do
 * nothing.
 */
#include "CGuiClient.h"

#include <atomic>
#include <cstdlib>

#include "CGuiClientUser.h"
#include "CQxAppState.h"
#include "CQxCommand.h"
#include "CharSetApi.h"
#include "Error.h"
#include "QxAppServices.h"
#include "QxMessages.h"

namespace
{
std::atomic<bool> firstSync{true};

CQxAppState* App()
{
    return GetAppState();
}

bool UnicodeMode()
{
    CQxAppState* app = App();
    // Without an application state Unicode mode is assumed. Relaxed ordering is enough because the
    // flag is read alone and guards no other data.
    return !app || app->m_ServerState.m_UnicodeMode.load(std::memory_order_relaxed);
}

// The ids the library converts for a window client.
bool Accepted(int id)
{
    switch (id)
    {
    case CharSetApi::None:
    case CharSetApi::Utf8:
    case CharSetApi::Iso8859_1:
    case CharSetApi::Utf16NoBom:
    case CharSetApi::ShiftJis:
    case CharSetApi::WinAnsi:
    case CharSetApi::Iso8859_15:
    case CharSetApi::Cp1251:
    case CharSetApi::Utf16Le:
    case CharSetApi::Utf16Be:
    case CharSetApi::Utf16LeBom:
    case CharSetApi::Utf16BeBom:
    case CharSetApi::Utf16:
    case CharSetApi::Utf8Bom:
    case CharSetApi::Utf32Le:
    case CharSetApi::Utf32Be:
    case CharSetApi::Utf32LeBom:
    case CharSetApi::Utf32BeBom:
    case CharSetApi::Utf32:
        return true;
    default:
        return false;
    }
}

// A library client for one store or lookup, never connected.
struct TempClient
{
    ClientApi api;
    TempClient()
    {
        api.SetProtocol("wingui", "9");
        if (UnicodeMode()) api.SetTranslation(1, 1, 1, 1);
    }
};

// Takes the library's store function as a member pointer, so the five Save functions share one
// conversion and one success test. The narrow copy is a named local and therefore outlives the
// call that reads its pointer.
template <class Store> bool SaveThrough(const std::wstring& value, Store store)
{
    TempClient temp;
    CNarrowText narrow = ToServerCharSet(value);
    Error e;
    (temp.api.*store)(narrow.Ptr(), e);
    return e.GetSeverity() <= E_INFO;
}
} // namespace

CGuiClient::CGuiClient() : m_pUi(new CGuiClientUser(this))
{
    SetUi(m_pUi);
    SetProtocol("wingui", "9");
    CQxAppState* app = App();
    if (!app) return;
    CQxSettings& settings = app->m_Settings;
    // Read before SetPort below overrides it: this is the port the library resolved by itself,
    // used to fill an empty setting.
    std::wstring libraryPort = AnsiToWide(GetPort());
    if (settings.GetPort(true).empty()) settings.SetPort(libraryPort, false, true, false);
    SetPort(settings.GetPort(false));
    SyncCharset();
}

CGuiClient::~CGuiClient()
{
    delete m_pUi;
}

void CGuiClient::SetPort(const std::wstring& port)
{
    m_Port.CopyText(ToServerCharSet(port));
    ClientApi::SetPort(m_Port.Text());
    // Assume Unicode again for the new port before synchronising. SyncCharset clears this flag
    // when there is no character set and only turns translation on while it is set, so a value
    // left over from the previous server would keep translation off.
    if (CQxAppState* app = App()) app->m_ServerState.m_UnicodeMode = true;
    SyncCharset();
}

void CGuiClient::SetClient(const std::wstring& client)
{
    m_Client.CopyText(ToServerCharSet(client));
    ClientApi::SetClient(m_Client.Text());
}

void CGuiClient::SetUser(const std::wstring& user)
{
    m_User.CopyText(ToServerCharSet(user));
    ClientApi::SetUser(m_User.Text());
}

void CGuiClient::SetPassword(const std::wstring& password)
{
    m_Password.CopyText(ToServerCharSet(password));
    ClientApi::SetPassword(m_Password.Text());
}

void CGuiClient::RemoveCommand()
{
    // Drops the newest command whatever it is, so commands must leave in the reverse order of
    // their pushes. An empty stack is tolerated.
    if (!m_Commands.empty()) m_Commands.pop_back();
}

void CGuiClient::Run(const char* function)
{
    ClientApi::Run(function, m_pUi);
}

void CGuiClient::SendCommand(const char* function)
{
    ClientApi::SendCommand(function, m_pUi);
}

void CGuiClient::WaitForCommands()
{
    ClientApi::WaitForCommands(m_pUi);
}

void CGuiClient::ResetFirstSync()
{
    firstSync = true;
}

// Works in two stages: first the library's character set is reconciled with the store, then the
// store's effective value decides the translation. The flag firstSync is shared by all
// connections, so just one call in the program gets the first-time treatment.
void CGuiClient::SyncCharset()
{
    CQxAppState* app = App();
    if (!app) return;
    CQxSettings& settings = app->m_Settings;
    CServerState& state = app->m_ServerState;
    bool first = firstSync.load();

    std::wstring resolved = AnsiToWide(GetCharset());
    if (resolved != settings.GetCharset(true))
    {
        // Saved before the library's value is stored, because the next call may change what the
        // store returns.
        std::wstring current = settings.GetCharset(false);
        settings.SetCharset(resolved, first, true, false);
        // The library's value stands on the first call if nothing was set, or on a later call if
        // both agree. With "shiftjis" current and "utf8" resolved, keep is false and "shiftjis" is
        // written back.
        bool keep =
            (current == resolved && !first) || (current.empty() && (current == resolved || first));
        if (!keep) settings.SetCharset(current, true, false, false);
    }

    std::wstring charset = settings.GetCharset(false);
    int id = CharSetApi::None;
    if (!charset.empty())
    {
        // An id of -1 means the name is unknown; another id outside the accepted list is known but
        // unsupported. Both end in the same erasure and differ only in the message.
        id = CharSetApi::IdOf(ToServerCharSet(charset).Bytes().c_str());
        if (id == -1 || !Accepted(id))
        {
            if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current())
                if (app->GetMainWindow())
                    bus->Post(app->GetMainWindow(), WM_CHARSET_UNKNOWN, IDD_PREF_PAGE_CONNECTION,
                              IDD_PREF_PAGE_CONNECTION);
            PostStatusMsg(FormatStringResource(
                              id == -1 ? IDS_CHARSET_UNKNOWN : IDS_CHARSET_UNSUPPORTED, {charset}),
                          kStatusError);
            settings.SetCharset(std::wstring(), true, true, true);
            // Erased everywhere: for the rest of this run the connection
            // behaves as one without a character set.
            charset.clear();
        }
    }
    if (charset.empty())
    {
        // Clearing the shared flag matters beyond this connection: temporary clients created later
        // read it and then skip their translation.
        state.m_UnicodeMode = false;
        SetTranslation(0, 0, 0, 0);
    }
    else if (state.m_UnicodeMode.load())
        SetTranslation(1, id, 1, 1);
    else
        SetTranslation(0, 0, 0, 0);
    // Set only at the end; the early return without an application state leaves the first-time
    // treatment for a later call.
    firstSync = false;
}

void CGuiClient::ReadServerProtocol()
{
    CQxAppState* app = App();
    if (!app) return;
    CServerState& state = app->m_ServerState;
    // The "server2" value wins over "server". With neither, or with text that atoi reads as 0, the
    // level is 0 and the server state keeps its earlier values.
    const char* levelText = GetProtocol("server2");
    if (!levelText) levelText = GetProtocol("server");
    int level = levelText ? std::atoi(levelText) : 0;
    if (level && !m_bForeign)
    {
        state.m_ServerLevel = level;
        // Absent security leaves the stored level alone, whereas a missing "nocase" actively
        // resets case handling below.
        if (const char* security = GetProtocol("security"))
            state.m_SecurityLevel = std::atoi(security);
        state.m_NoCase = GetProtocol("nocase") != nullptr;
    }
    // Outside the foreign check on purpose of scope: a form definition belongs to the running
    // command, not to the shared server state.
    if (CQxCommand* head = HeadCommand())
        if (StrPtr* definition = Find("specdef"))
            head->OnFormDefinition(FromServerCharSet(*definition));
}

bool CGuiClient::SaveCharset(const std::wstring& value)
{
    return SaveThrough(value, &ClientApi::StoreCharset);
}

bool CGuiClient::SaveClient(const std::wstring& value)
{
    return SaveThrough(value, &ClientApi::StoreClient);
}

bool CGuiClient::SavePassword(const std::wstring& value)
{
    return SaveThrough(value, &ClientApi::StorePassword);
}

bool CGuiClient::SavePort(const std::wstring& value)
{
    return SaveThrough(value, &ClientApi::StorePort);
}

bool CGuiClient::SaveUser(const std::wstring& value)
{
    return SaveThrough(value, &ClientApi::StoreUser);
}

std::wstring CGuiClient::GetDefaultClient()
{
    // A fresh client gives the name the library resolves now, unaffected by a SetClient call on an
    // open connection.
    TempClient temp;
    return FromServerCharSet(temp.api.GetClient());
}

std::wstring CGuiClient::GetDefaultUser()
{
    TempClient temp;
    return FromServerCharSet(temp.api.GetUser());
}

void CGuiClient::UseClientRootAsWorkspace()
{
    CQxAppState* app = GetAppState();
    std::wstring root = app ? app->GetClientRoot() : std::wstring();
    // An empty root or "/" leaves the library's workspace root as it was.
    if (!root.empty() && root != L"/")
        GetClientObject()->SetWorkspaceRoot(ToServerCharSet(root).Ptr());
}
