/*
 * Builds the environment entries and argument vectors for child programs, but starts none itself.
 * Connection values become UTF-8 NAME=value strings, and a vector comes back empty when there is
 * nothing to run.
 */
#include "QxChildEnvironment.h"

#include "CQxAppState.h"
#include "CQxLauncher.h"
#include "ProcessSpawn.h"
#include "QxWideText.h"

#include <cstring>

std::vector<std::string> ChildEnvironmentEntries(const std::wstring& port,
                                                 const std::wstring& client,
                                                 const std::wstring& user,
                                                 const std::wstring& password, int securityLevel)
{
    std::vector<std::string> out{"QXPORT=" + Utf8FromWide(port), "QXCLIENT=" + Utf8FromWide(client),
                                 "QXUSER=" + Utf8FromWide(user)};
    if (securityLevel < 2 && !password.empty()) out.push_back("QXPASSWD=" + Utf8FromWide(password));
    return out;
}

std::vector<std::string> BuildChildEnvironment()
{
    CQxAppState* app = GetAppState();
    if (!app) return {};
    CQxSettings& s = app->m_Settings;
    return ChildEnvironmentEntries(s.GetPort(), s.GetClient(), s.GetUser(), s.GetPassword(),
                                   app->m_ServerState.m_SecurityLevel.load());
}

std::vector<std::string> CommandPromptArgv(const char* shell)
{
    // The command line's buffer holds 260 characters: a longer value is
    // no command line.
    constexpr size_t kMaxCommand = 259;
    // The length is counted in bytes, so 259 still passes and 260 does not.
    if (!shell || !*shell || std::strlen(shell) > kMaxCommand) return {};
    return CQxLauncher::TerminalArgv(std::wstring(), true, {shell});
}

std::vector<std::string> ExplorerArgv(const std::wstring& explorer, const std::wstring& root)
{
    std::wstring folder = root.empty() || root == L"null" ? L"/" : root;
    if (folder.find_first_of(L" &()[]{}^=;!'+,`~") != std::wstring::npos)
    {
        const size_t a = folder.find_first_not_of(L" \t\r\n"),
                     b = folder.find_last_not_of(L" \t\r\n");
        // The quotes keep a folder with blanks in one argument when the joined line is split
        // below.
        folder = L"\"" + folder.substr(a, b - a + 1) + L"\"";
    }
    // No blank is put between the two, so the stored command must end in one or in a switch:
    // "explorer /e," and "/work" split into "explorer" and "/e,/work".
    std::vector<std::string> argv = platform::SplitCommandLine(Utf8FromWide(explorer + folder));
    if (argv.empty()) return argv;
    // Mapped only after the split, because the stored text may carry arguments behind the program
    // name. If this gives xdg-open, "/e,/work" is cut to "/work".
    const std::wstring program = CQxLauncher::MapStoredProgram(WideFromUtf8(argv[0]));
    // The desktop's opener takes the folder alone: the two-pane switch
    // glued to it has no meaning there.
    if (program == L"xdg-open" && argv.size() > 1 && argv[1].rfind("/e,", 0) == 0)
        argv[1].erase(0, 3);
    argv[0] = Utf8FromWide(program);
    return argv;
}
