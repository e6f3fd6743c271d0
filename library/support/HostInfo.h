// HostInfo: host facts that depend on the connection settings: the
// current directory, the host and user names, and where the ticket and
// trust files are. Each call takes the settings to consult, or makes a
// temporary set of its own when given none.
#pragma once

class EnvSettings;
class StrBuf;

class HostInfo
{
public:
    // The PWD setting, else the process's working directory. 0 when
    // neither is known.
    static int CurrentDir(StrBuf& out, EnvSettings* settings = nullptr);
    // The host's name, else the kernel's node name, else HOSTNAME.
    static int HostName(StrBuf& out);
    // The USER setting, else the account's name.
    static int UserName(StrBuf& out, EnvSettings* settings = nullptr);
    // The variable's value when set; else <home>/<base>.txt, where home
    // is the HOME setting, else the account's home directory. 0 when
    // there is no home either: the file is then nowhere, never in the
    // current or the root directory.
    static int HomeFilePath(const char* base, StrBuf& out, EnvSettings* settings,
                            const char* variable);
    static int TicketFilePath(StrBuf& out, EnvSettings* settings = nullptr)
    {
        return HomeFilePath("qxtickets", out, settings, "QXTICKETS");
    }
    static int TrustFilePath(StrBuf& out, EnvSettings* settings = nullptr)
    {
        return HomeFilePath("qxtrust", out, settings, "QXTRUST");
    }
};
