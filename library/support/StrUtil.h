// StrUtil: static operations on byte strings that the library shares.
#pragma once

#include "StrBuf.h"

class StrDict;

class StrUtil
{
public:
    // Appends fmt with its %name% placeholders filled from dict (null:
    // every placeholder is empty). The message syntax:
    //   %%            one '%'
    //   %'text'%      text as it stands ('%', '[', ']' and '|' included)
    //   %name%        the value of name; nothing when absent. Names over
    //                 59 bytes are never looked up.
    //   [a%name%b|c]  a, the value and b when the value is not empty,
    //                 else c (or nothing without '|')
    // A '%' or literal left open copies the rest unchanged, and so does
    // a condition without its ']'.
    static void ExpandMessage(const StrPtr& fmt, StrDict* dict, StrBuf& out);
    static void ExpandMessage(const char* fmt, StrDict* dict, StrBuf& out)
    {
        ExpandMessage(StrPtr(fmt), dict, out);
    }

    // Appends two upper-case hexadecimal digits per byte; returns out's text.
    static char* ToHex(const void* bytes, int n, StrBuf& out);
};
