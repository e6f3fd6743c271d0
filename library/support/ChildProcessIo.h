// ChildProcessIo: a child connected through pipes: the caller writes
// its standard input and reads its output.
//
// The two descriptors belong to this object: callers read and write
// them but close them only through CloseInput and CloseOutput; the
// destructor closes what is open and then waits for the child, so it
// blocks until the child ends.
#pragma once

#include "ArgList.h"
#include "ChildProcess.h"
#include "CommandLine.h"
#include "Error.h"
#include "StrBuf.h"

class ChildProcessIo
{
public:
    // Start flags.
    enum
    {
        kHidden = 0x02,   // no window; without it the child is detached
                          // from the caller's terminal (a session of its own)
        kNoOutput = 0x04, // no output pipe: output and errors go where the caller's do
        kOwnErrors = 0x08 // errors go to the caller's standard error
    };

    ChildProcessIo() = default;
    ChildProcessIo(const ChildProcessIo&) = delete;
    ChildProcessIo& operator=(const ChildProcessIo&) = delete;
    ~ChildProcessIo();

    // Starts the command with a pipe to its input and, unless kNoOutput,
    // one from its output (and its errors, unless kOwnErrors).
    // descriptors[0] reads the child's output (-1 without an output
    // pipe), descriptors[1] writes its input; both -1 after a failure,
    // which e reports ("pipe" or "Execution Failed").
    void Start(const CommandLine& command, int flags, int descriptors[2], Error* e);
    void Start(const ArgList& command, int flags, int descriptors[2], Error* e);

    // Runs a filter: writes input to the command while reading all its
    // output into output, then waits. The exit code, or -1 when it
    // could not start or its output could not be read. A failed write
    // ends up as text at the start of the output; a child that fails
    // without a word gets the output "no error message". One final LF,
    // then one final CR, are dropped.
    int RunFilter(const CommandLine& command, const StrPtr& input, StrBuf& output, Error* e);

    int WaitExit() { return child.WaitExit(); }
    void CloseInput();
    void CloseOutput();

private:
    void Start(const std::vector<std::string>& args, const StrPtr& shown, int flags,
               int descriptors[2], Error* e);

    ChildProcess child;
    int output = -1; // read end of the child's output
    int input = -1;  // write end of the child's input
};
