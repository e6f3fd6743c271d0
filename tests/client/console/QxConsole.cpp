// A small console client: runs one server command through ClientApi with
// the default (console) ClientUser, which prints what the server sends
// and reads the terminal when asked. For the tests and for trying a
// server by hand:
//
//     qx_console [-p port] [-u user] [-c client] [-t ticketfile] [-q] command [args...]
//
// The exit status is 0 when the command went without error, 1 otherwise.
#include <cstdio>
#include <cstring>

#include "ClientApi.h"
#include "ClientUser.h"
#include "Error.h"
#include "SignalCleanup.h"

namespace
{
int Usage()
{
    fputs("usage: qx_console [-p port] [-u user] [-c client] [-t ticketfile] [-q] command "
          "[args...]\n",
          stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    SignalCleanup::Global().Install();

    ClientUser ui;
    ClientApi api(&ui);
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i)
    {
        char flag = argv[i][1];
        if (flag == 'q' && !argv[i][2])
        {
            ui.SetQuiet();
            continue;
        }
        if (argv[i][2] || i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        switch (flag)
        {
        case 'p':
            api.SetPort(value);
            break;
        case 'u':
            api.SetUser(value);
            break;
        case 'c':
            api.SetClient(value);
            break;
        case 't':
            api.SetTicketFile(value);
            break;
        default:
            return Usage();
        }
    }
    if (i >= argc) return Usage();

    Error e;
    api.Init(e);
    if (e.GetSeverity() >= E_WARN)
    {
        ui.HandleError(&e);
        return 1;
    }
    const char* command = argv[i++];
    api.GetClientObject()->SetArgv(argc - i, argv + i);
    api.Run(command);
    Error closing;
    int failed = api.Close(closing);
    if (closing.GetSeverity() >= E_WARN) ui.HandleError(&closing);
    return failed ? 1 : 0;
}
