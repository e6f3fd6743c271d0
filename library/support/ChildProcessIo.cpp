/*
 * Connects a child through pipes and keeps the caller's ends in input and output. The public Start
 * forms reduce a command to its arguments and a text for failure messages; the private one makes
 * the pipes, starts the child and hands out the descriptors. RunFilter adds a complete exchange on
 * top, then waits and tidies the collected text.
 */
#include "ChildProcessIo.h"

#include "ProcessSpawn.h"

ChildProcessIo::~ChildProcessIo()
{
    // Closing comes before the wait: a child reading to end of file would otherwise never finish.
    CloseInput();
    CloseOutput();
    child.WaitExit();
}

void ChildProcessIo::CloseInput()
{
    platform::CloseDescriptor(input);
}

void ChildProcessIo::CloseOutput()
{
    platform::CloseDescriptor(output);
}

void ChildProcessIo::Start(const CommandLine& command, int flags, int descriptors[2], Error* e)
{
    Start(command.Args(), command.Text(), flags, descriptors, e);
}

void ChildProcessIo::Start(const ArgList& command, int flags, int descriptors[2], Error* e)
{
    StrBuf shown;
    command.CommandText(shown);
    Start(command.Args(), shown, flags, descriptors, e);
}

void ChildProcessIo::Start(const std::vector<std::string>& args, const StrPtr& shown, int flags,
                           int descriptors[2], Error* e)
{
    // An earlier child loses its pipes here, before child.Start waits for it to end.
    CloseInput();
    CloseOutput();
    descriptors[0] = descriptors[1] = -1;

    // Both pipes are close-on-exec: the child gets its ends as its
    // standard handles alone, and no other child inherits ours.
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int rc = platform::MakePipe(in);
    if (!rc && !(flags & kNoOutput)) rc = platform::MakePipe(out);
    if (rc)
    {
        ChildProcess::AddSystemError(e, "pipe", StrPtr(""), rc);
        // The first pipe may already be open when making the second one fails.
        for (int& fd : in)
            platform::CloseDescriptor(fd);
        return;
    }

    // With kNoOutput, out[1] is still -1, so both output and errors go to the caller's handles.
    int errors = (flags & kOwnErrors) ? -1 : out[1];
    bool started = child.Start(args, in[0], out[1], errors, !(flags & kHidden), shown, e);
    // The child's ends must not stay open here: while out[1] is held, reading the output would
    // never reach end of file.
    platform::CloseDescriptor(in[0]);
    platform::CloseDescriptor(out[1]);
    if (!started)
    {
        platform::CloseDescriptor(in[1]);
        platform::CloseDescriptor(out[0]);
        return;
    }
    input = in[1];
    output = out[0];
    descriptors[0] = output;
    descriptors[1] = input;
}

int ChildProcessIo::RunFilter(const CommandLine& command, const StrPtr& in, StrBuf& out, Error* e)
{
    int descriptors[2];
    Start(command, kHidden, descriptors, e);
    if (descriptors[1] < 0) return -1;

    // Gathered apart from out, because a write failure is known only after the exchange and its
    // text must come first.
    StrBuf collected;
    platform::ExchangeResult r = platform::ExchangeWithChild(
        input, in.Text(), size_t(in.Length()), output,
        [&](const char* bytes, size_t n) { collected.Append(bytes, int(n)); });

    out.Clear();
    out.Terminate();
    if (r.writeError)
    {
        // Told as output, so that what the child did say still comes.
        Error failed;
        ChildProcess::AddSystemError(&failed, "write", StrPtr("command"), r.writeError);
        failed.Format(out);
        out << "\n";
    }
    out << collected;
    if (r.readError)
    {
        ChildProcess::AddSystemError(e, "read", StrPtr("command"), r.readError);
        child.WaitExit();
        return -1;
    }

    int code = child.WaitExit();
    // Tested before trimming, so a failing child that printed just "\n" ends with empty output,
    // not the message. "done\r\n" becomes "done", while "a\n\n" keeps one LF.
    if (code != 0 && !out.Length()) out = "no error message";
    if (out.Length() && out.Text()[out.Length() - 1] == '\n') out.SetLength(out.Length() - 1);
    if (out.Length() && out.Text()[out.Length() - 1] == '\r') out.SetLength(out.Length() - 1);
    return code;
}
