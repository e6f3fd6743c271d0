#include "CQxCommandLine.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <cwctype>
#include <vector>

#include "CQxSettings.h"
#include "QxWideText.h"

namespace
{
// A local absolute path: one leading '/', not the "//" of a depot path.
bool IsLocalAbsolute(const std::wstring& path)
{
    return !path.empty() && path[0] == L'/' && !(path.size() >= 2 && path[1] == L'/');
}
} // namespace

int CQxCommandLine::SwitchState(wchar_t letter)
{
    switch (letter)
    {
    case L'p':
        return kPort;
    case L'u':
        return kUser;
    case L'c':
        return kClient;
    case L'P':
        return kPassword;
    case L'v':
        return kPane;
    case L'C':
        return kCharset;
    case L's':
        return kStartPath;
    case L'I':
        return kFileInfo;
    case L'H':
        return kHistory;
    case L'm':
        return kMaxRevs;
    case L'S':
        return kSelect;
    case L'D':
        return kDiff;
    case L'F':
        return kPlainNext;
    case L'i':
        return kIcons;
    case L'(':
        return kExitOnError;
    case L'T':
        return kToolsImport;
    case L'q':
    case L'Q':
        return kNoValue;
    default:
        return kNone;
    }
}

int CQxCommandLine::ReadDecimal(const std::wstring& text)
{
    // Digits end at a comma too, so the first number of a list is the
    // number at the start.
    std::wstring copy = text;
    return PopCommaInt(copy);
}

void CQxCommandLine::WipeArgument(char* argument)
{
    if (!argument) return;
    // Volatile, so that the stores are not dropped as dead.
    volatile char* p = argument;
    while (*p)
        *p++ = 0;
}

void CQxCommandLine::ProcessArguments(int argc, char** argv)
{
    m_Fields.m_bArgsOk = true;
    for (int i = 1; i < argc; ++i)
    {
        const bool password = m_State == kPassword;
        std::wstring argument = WideFromUtf8(argv[i] ? argv[i] : "");
        if (password) WipeArgument(argv[i]);
        ProcessArgument(argument);
        if (password)
        {
            // The wide copy too: the settings store keeps its own.
            volatile wchar_t* p = argument.data();
            for (size_t n = argument.size(); n; --n)
                *p++ = 0;
        }
    }
}

void CQxCommandLine::ProcessArgument(const std::wstring& argument)
{
    if (m_State != kNone)
    {
        State state = m_State;
        m_State = kNone;
        if (state == kPlainNext)
        {
            HandlePlain(argument);
            return;
        }
        HandleValue(state, argument);
        return;
    }
    if (argument.size() == 2)
    {
        int state = SwitchState(argument[1]);
        if (state == kNoValue)
        {
            m_Fields.m_bAskIfRunning = false;
            return;
        }
        if (state != kNone)
        {
            m_State = static_cast<State>(state);
            return;
        }
    }
    HandlePlain(argument);
}

void CQxCommandLine::HandlePlain(const std::wstring& argument)
{
    // The host's one rule for a local path stands in for a drive letter:
    // such an argument is a file whose history to show.
    if (IsLocalAbsolute(argument))
        HandleValue(kHistory, argument);
    else
        m_Fields.m_bArgsOk = false;
}

std::wstring CQxCommandLine::MakeAbsolute(const std::wstring& path) const
{
    if (path.empty() || path[0] == L'/') return path; // a depot path or an absolute local one
    std::wstring folder = m_CurrentFolder;
    if (folder.empty())
    {
        std::vector<char> buffer(PATH_MAX + 1);
        if (getcwd(buffer.data(), buffer.size())) folder = WideFromUtf8(buffer.data());
    }
    if (folder.empty()) return path;
    if (folder.back() != L'/') folder += L'/';
    return folder + path;
}

void CQxCommandLine::HandleValue(State state, const std::wstring& value)
{
    if (value.empty())
    {
        // An empty value does nothing, except for these two (and it ends
        // the -S list, since the state is not re-armed).
        if (state == kExitOnError)
        {
            m_Fields.m_bAskIfRunning = false;
            m_Fields.m_bExitOnError = true;
        }
        else if (state == kIcons)
            m_Settings.SetUse256colorIcons(0);
        return;
    }
    // Local names are case-sensitive here, so every path as given is
    // already in its exact case.
    switch (state)
    {
    case kPort:
        m_Settings.SetPort(value, false, false, false);
        break;
    case kUser:
        m_Settings.SetUser(value, false, false, false);
        break;
    case kClient:
        m_Settings.SetClient(value, false, false, false);
        break;
    case kPassword:
        m_Settings.SetPassword(value, false, false, false);
        if (m_Login) m_Login(m_Settings.GetPort(false), m_Settings.GetUser(false), value);
        break;
    case kPane:
        m_Fields.m_StartPane = static_cast<wchar_t>(std::towupper(value[0]));
        break;
    case kCharset:
        m_Settings.SetCharset(value, false, false, false);
        m_Settings.m_bCharsetGiven = 1;
        break;
    case kStartPath:
        m_Fields.m_bAskIfRunning = false;
        m_Fields.m_StartPath = MakeAbsolute(value);
        m_Fields.m_bStartPathGiven = true;
        break;
    case kFileInfo:
        m_Fields.m_bAskIfRunning = false;
        m_Fields.m_FileInfoPath = value;
        break;
    case kHistory:
        m_Fields.m_bAskIfRunning = false;
        m_Fields.m_HistoryPath = value;
        break;
    case kMaxRevs:
        m_Fields.m_HistoryMaxRevs = ReadDecimal(value);
        break;
    case kSelect:
        m_Fields.m_bAskIfRunning = false;
        if (m_Fields.m_SelectPath.empty())
            m_Fields.m_SelectPath = value;
        else
            m_Fields.m_SelectPaths.push_back(value);
        m_State = kSelect; // every argument to the end is one more path
        break;
    case kDiff:
        m_Fields.m_bAskIfRunning = false;
        m_Fields.m_DiffPath = value;
        break;
    case kIcons:
        m_Settings.SetUse256colorIcons(ReadDecimal(value) == 256 ? 1 : 0);
        break;
    case kExitOnError:
        m_Fields.m_bAskIfRunning = false;
        m_Fields.m_bExitOnError = true;
        m_Settings.SetClient(value, false, false, false);
        break;
    case kToolsImport:
        m_Fields.m_bAskIfRunning = false;
        m_Fields.m_ToolsImportPath = value;
        break;
    case kNone:
    case kPlainNext:
        break;
    }
}
