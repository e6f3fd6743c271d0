// CommandLine: a command being built for a child process, kept both as
// its separate arguments, which is what runs, and as the one line of
// text that error messages and traces show. The two always agree: the
// text read by the C-runtime rules gives the arguments back, so an
// argument with quotes or blanks can never spill into the next one.
#pragma once

#include <string>
#include <vector>

#include "StrBuf.h"

class CommandLine
{
public:
    // A text that begins with a double quote is taken as already quoted
    // and read by the C-runtime rules (it may hold several arguments);
    // any other text is one argument, added to the line in quotes.
    void AppendArg(const StrPtr& text);
    void AppendArg(const char* text) { AppendArg(StrPtr(text)); }

    // Splits a whole command: the first blank followed by '-', '+' or
    // '/' ends the program (so a program path with blanks stays one
    // argument), and every blank after it starts one more argument.
    // Without such a blank the whole text is the program.
    void AppendCommand(const StrPtr& text);

    const StrBuf& Text() const { return text; }
    const std::vector<std::string>& Args() const { return args; }

private:
    StrBuf text;
    std::vector<std::string> args;
};
