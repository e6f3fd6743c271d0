/*
 * Builds the argument list and the display line together: AppendCommand cuts a command at blanks
 * and passes each piece to AppendArg, which extends both.
 */
#include "CommandLine.h"

#include "ProcessSpawn.h"

void CommandLine::AppendArg(const StrPtr& arg)
{
    std::string given(arg.Text() ? arg.Text() : "", size_t(arg.Length()));
    if (text.Length()) text << " ";
    if (!given.empty() && given[0] == '"')
    {
        text << arg;
        // args.empty() is evaluated before the loop adds anything, so it tells whether this text
        // opens the command.
        for (std::string& a : platform::SplitCommandLine(given, args.empty()))
            args.push_back(std::move(a));
        return;
    }
    text << platform::QuoteArgument(given, true).c_str();
    args.push_back(std::move(given));
}

void CommandLine::AppendCommand(const StrPtr& command)
{
    const char* p = command.Text() ? command.Text() : "";
    int n = command.Length();
    // The program ends at the first blank that an option follows.
    int i = 0;
    for (; i + 1 < n; ++i)
        if (p[i] == ' ' && (p[i + 1] == '-' || p[i + 1] == '+' || p[i + 1] == '/')) break;
    if (i + 1 >= n)
    {
        AppendArg(StrPtr(p, n));
        return;
    }
    AppendArg(StrPtr(p, i));
    // With start <= n a trailing blank still yields an empty argument: "p -a " gives p, -a and "".
    for (int start = i + 1; start <= n;)
    {
        int end = start;
        while (end < n && p[end] != ' ')
            ++end;
        AppendArg(StrPtr(p + start, end - start));
        start = end + 1;
    }
}
