// CQxCommandLine: the switch parser. It sets the connection of this run
// in the settings store (run values, never stored) and the start-up
// fields, one argument at a time, strictly in order. An argument it
// cannot use clears m_bArgsOk; the start then ends with the command-line
// error message (the caller shows it).
//
// A switch is any argument of exactly two characters whose second
// character is a switch letter (the first is not looked at: -p, /p, xp).
// A switch with a value arms the parser and the next argument, whatever
// it looks like, is that value.
//
// Runs on the user-interface thread during the start, after the stored
// settings are loaded and before the single-instance rule.
#pragma once

#include <functional>
#include <string>

#include "CQxStartupFields.h"

class CQxSettings;

class CQxCommandLine
{
public:
    // The parser state: 0, or the switch whose value comes next.
    enum State
    {
        kNone = 0,
        kPort = 1,
        kUser = 2,
        kClient = 3,
        kPassword = 4,
        kPane = 5,
        kCharset = 6,
        kStartPath = 7,
        kFileInfo = 8,
        kHistory = 9,
        kMaxRevs = 10,
        kSelect = 11,
        kDiff = 12,
        kPlainNext = 13,
        kIcons = 14,
        kExitOnError = 15,
        kToolsImport = 16,
    };

    // The login that -P runs at once, before any window exists: (port,
    // user, password) of the connection in effect. Its outcome is not
    // looked at; the start goes on either way.
    using Login = std::function<void(const std::wstring& port, const std::wstring& user,
                                     const std::wstring& password)>;

    CQxCommandLine(CQxSettings& settings, CQxStartupFields& fields)
        : m_Settings(settings), m_Fields(fields)
    {
    }

    void SetLogin(Login login) { m_Login = std::move(login); }
    // The folder a relative -s path is taken from; the process's current
    // folder when not set.
    void SetCurrentFolder(const std::wstring& folder) { m_CurrentFolder = folder; }

    // Sets m_bArgsOk and handles argv[1] .. argv[argc-1] (the program's
    // own argument array, UTF-8). The value of -P is wiped from argv in
    // place as soon as it is read, so that the process's visible
    // arguments (/proc/<pid>/cmdline) no longer show the password.
    void ProcessArguments(int argc, char** argv);
    void ProcessArgument(const std::wstring& argument);

    State GetState() const { return m_State; }

    // The value of -m and -i: an optional sign and decimal digits after
    // leading white space; 0 when there are none; held to int's range.
    static int ReadDecimal(const std::wstring& text);
    // Overwrites the bytes of one argument with zeros, up to its end.
    static void WipeArgument(char* argument);

private:
    // The state a switch letter arms, kNoValue for -q and -Q, else kNone.
    static constexpr int kNoValue = -1;
    static int SwitchState(wchar_t letter);
    void HandleValue(State state, const std::wstring& value);
    void HandlePlain(const std::wstring& argument);
    std::wstring MakeAbsolute(const std::wstring& path) const;

    CQxSettings& m_Settings;
    CQxStartupFields& m_Fields;
    Login m_Login;
    std::wstring m_CurrentFolder;
    State m_State = kNone;
};
