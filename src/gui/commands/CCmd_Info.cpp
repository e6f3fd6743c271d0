/*
 * Fills a CQxInfo record in two steps. BeforeRun first stores what is known locally, such as user,
 * client, port, charset and code page; the server's answer then replaces or adds fields. That
 * answer comes as text lines to OnOutputInfo or as one tagged record to OnOutputTagged, and each
 * maps its own labels onto the same members through a table of member pointers.
 */
#include "CCmd_Info.h"

#include <langinfo.h>
#include <locale.h>

#include "CGuiClient.h"
#include "CQxAppState.h"
#include "QxAppServices.h"
#include "QxRecordText.h"
#include "QxResourceIds.h"

namespace
{
// The name of this host's "ANSI" code page: the locale's codeset.
std::wstring CodePageName()
{
    // A separate locale object is queried, so the locale of the process stays unchanged. Without
    // one, the name returned is the codeset of the plain C locale.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return L"ANSI_X3.4-1968";
    // The text belongs to the locale object, so it is copied into name before freelocale.
    std::wstring name = AnsiToWide(StrPtr(nl_langinfo_l(CODESET, loc)));
    freelocale(loc);
    return name;
}
} // namespace

CCmd_Info::CCmd_Info(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Info";
    m_ReplyMsg = WM_INFO_DONE;
    // The record is read from the server's text lines: a tagged answer
    // would leave it empty.
    SetUseTagged(false);
}

bool CCmd_Info::Run()
{
    ClearArgs(0);
    AddArg(L"info");
    return CQxCommand::Run();
}

void CCmd_Info::BeforeRun(bool*)
{
    // Without an application state the charset stays empty and Unicode is reported as "no".
    CQxAppState* app = GetAppState();
    m_Info.m_UserName = AnsiToWide(m_pClient->GetUser());
    m_Info.m_ClientName = AnsiToWide(m_pClient->GetClient());
    m_Info.m_ServerAddress = AnsiToWide(m_pClient->GetPort());
    m_Info.m_Charset = app ? app->m_Settings.GetCharset(false) : std::wstring();
    m_Info.m_CodePage = CodePageName();
    bool unicode = app && app->m_ServerState.m_UnicodeMode.load(std::memory_order_relaxed);
    m_Info.m_UnicodeEnabled = unicode ? L"yes" : L"no";
}

void CCmd_Info::OnOutputInfo(char, const std::wstring&, const std::wstring& display)
{
    if (QuitNow()) return;
    // Only the first colon splits the line: "Server uptime: 12:30:05" gives the key "Server
    // uptime" and the value "12:30:05". Without a colon the whole line becomes the key, which is
    // how "Client unknown." is found below.
    size_t colon = display.find(L':');
    std::wstring key = display.substr(0, colon);
    // The value starts after the colon and its blank.
    std::wstring value;
    // The size check keeps substr within the string; a line ending at its colon or the blank after
    // it yields an empty value.
    if (colon != std::wstring::npos && colon + 2 < display.size())
        value = display.substr(colon + 2);
    static const struct
    {
        const wchar_t* key;
        std::wstring CQxInfo::*member;
    } fields[] = {
        {L"User name", &CQxInfo::m_UserName},
        {L"Client name", &CQxInfo::m_ClientName},
        {L"Client host", &CQxInfo::m_ClientHost},
        {L"Client root", &CQxInfo::m_ClientRootDir},
        {L"Current directory", &CQxInfo::m_CurrentDir},
        {L"Client address", &CQxInfo::m_ClientAddress},
        {L"Server address", &CQxInfo::m_ServerAddress},
        {L"Server root", &CQxInfo::m_ServerRoot},
        {L"Server date", &CQxInfo::m_ServerDate},
        {L"Server uptime", &CQxInfo::m_ServerUptime},
        {L"Server version", &CQxInfo::m_ServerVersion},
        {L"Proxy version", &CQxInfo::m_ProxyVersion},
    };
    if (key == L"Client unknown.")
    {
        m_Info.m_ClientUnknown = LoadStringResource(IDS_CLIENT_UNKNOWN);
        return;
    }
    for (const auto& field : fields)
        if (key == field.key)
        {
            // An empty value is stored as well, so a label sent without text clears what BeforeRun
            // put there. Lines with unlisted labels are ignored.
            m_Info.*field.member = value;
            return;
        }
}

void CCmd_Info::OnOutputTagged(StrDict* record)
{
    if (QuitNow()) return;
    static const struct
    {
        const char* tag;
        std::wstring CQxInfo::*member;
    } fields[] = {
        {"userName", &CQxInfo::m_UserName},           {"clientName", &CQxInfo::m_ClientName},
        {"clientHost", &CQxInfo::m_ClientHost},       {"clientRoot", &CQxInfo::m_ClientRootDir},
        {"clientCwd", &CQxInfo::m_CurrentDir},        {"clientAddress", &CQxInfo::m_ClientAddress},
        {"serverAddress", &CQxInfo::m_ServerAddress}, {"serverRoot", &CQxInfo::m_ServerRoot},
        {"serverDate", &CQxInfo::m_ServerDate},       {"serverUptime", &CQxInfo::m_ServerUptime},
        {"serverVersion", &CQxInfo::m_ServerVersion}, {"proxyVersion", &CQxInfo::m_ProxyVersion},
    };
    for (const auto& field : fields)
    {
        std::wstring value = TaggedText(record, field.tag);
        // Unlike the text lines, a missing or empty tag leaves the value from BeforeRun in place.
        if (!value.empty()) m_Info.*field.member = value;
    }
    // A tagged record has no "Client unknown." line; a missing client root is taken as the sign
    // instead.
    if (TaggedText(record, "clientRoot").empty())
        m_Info.m_ClientUnknown = LoadStringResource(IDS_CLIENT_UNKNOWN);
}

bool CCmd_Info::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    // Either text leads to PostClientUnknown; the answer is true for other errors as well.
    if (match.find(L"Client unknown to server") != std::wstring::npos ||
        match.find(L" - use 'client' command to create it.") != std::wstring::npos)
        PostClientUnknown();
    return true;
}
