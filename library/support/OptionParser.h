// OptionParser: the leading options of a command's arguments, in the
// styles -x, -xvalue, -x value, --name and --name=value. One object holds
// one parse result; values are views into the arguments, which must
// outlive it.
#pragma once

#include "StrPtr.h"

class Error;
class StrBuf;
struct MessageId;

class OptionParser
{
public:
    // One row of the long-option table.
    struct LongOption
    {
        const char* name; // without the leading "--"
        int number;       // the row's identity; a command lists the numbers it accepts
        int letter;       // recorded as this short letter, 0 for none
        int kind;         // ':' value, '#' non-negative integer, '?' optional value, 0 flag
        const MessageId* help;
    };
    // Ends with a row whose name is null. A name may stand in several
    // rows; the command's list of accepted numbers picks one.
    static const LongOption longOptions[];

    // Numbers of the rows the trust command accepts.
    enum : int
    {
        LongDelete = 'd',
        LongForce = 'f',
        LongStatus = 1115,      // recorded as 'l'
        LongYes = 1163,         // 'y'
        LongNo = 1164,          // 'n'
        LongValue = 1165,       // 'i'
        LongReplacement = 1166, // 'r'
    };

    // How many arguments may follow the options; any other count is an
    // error. NoneDefaultsToOne counts no argument as one empty argument.
    enum : int
    {
        OneArg = 0x01,
        TwoArgs = 0x02,
        ThreeArgs = 0x04,
        MoreArgs = 0x08,
        NoArgs = 0x10,
        NoneDefaultsToOne = 0x20,
    };

    static constexpr int kMaxOptions = 256;

    // Records the leading options and advances argc/argv past them.
    // letters: each option letter followed by ':' (takes a value), '#'
    // (a non-negative integer), '+' (a sub-letter, then a value) or '.'
    // (the rest of the argument, possibly empty); a bare letter is a flag.
    // longs: the accepted long-option numbers, ending with 0 (may be
    // null). Problems go into e, followed by the usage message.
    void Parse(int& argc, char**& argv, const char* letters, const int* longs, int flags,
               const MessageId& usage, Error* e);
    void Parse(int& argc, StrPtr*& argv, const char* letters, const int* longs, int flags,
               const MessageId& usage, Error* e);

    // The value of the n-th (from 0) option with this code and sub-letter;
    // null when there is none. The code is the letter, or the long
    // option's number when it has no letter.
    StrPtr* Find(int code, int subLetter = 0, int n = 0);
    StrPtr* operator[](int code) { return Find(code); }

    int Count() const { return count; }
    int IsValidIndex(int i) const { return i >= 0 && i < count; }
    // Per recorded option: its value; its option text (letter and
    // sub-letter, or "-name" for a long option without a letter); the
    // text "-", option, blank, value; and the info message that shows it.
    void GetValue(int i, StrBuf& out) const;
    void GetFlag(int i, StrBuf& out) const;
    void FormatOption(int i, StrBuf& out) const;
    void AddToError(int i, Error* e) const;

private:
    struct Source;
    void Run(Source& args, const char* letters, const int* longs, int flags, const MessageId& usage,
             Error* e);
    bool ParseShort(Source& args, const StrPtr& arg, const char* letters, const int* longs,
                    bool explain, const MessageId& usage, Error* e);
    bool ParseLong(Source& args, const StrPtr& arg, const int* longs, bool explain,
                   const MessageId& usage, Error* e);
    bool Record(int code, int subLetter, const StrPtr& value, const MessageId& usage, Error* e);

    int count = 0;
    int codes[kMaxOptions] = {};
    char subLetters[kMaxOptions] = {};
    StrPtr values[kMaxOptions];
};
