/*
 * Turns a string of option letters into an output form, a token mode and a context count. The two
 * short overloads only supply a length, 0 for null. The third resets all three fields before it
 * scans, so nothing of an earlier call is left.
 */
#include "DiffOptions.h"

#include <climits>
#include <cstring>

#include "StrPtr.h"

void DiffOptions::Parse(const char* letters)
{
    Parse(letters, letters ? int(strlen(letters)) : 0);
}

void DiffOptions::Parse(const StrPtr* letters)
{
    Parse(letters ? letters->Text() : nullptr, letters ? letters->Length() : 0);
}

void DiffOptions::Parse(const char* letters, int length)
{
    type = Normal;
    mode = Lines;
    context = 0;
    bool digits = false;
    for (const char *p = letters, *end = letters + length; p < end; ++p)
    {
        switch (*p)
        {
        case 'c':
        case 'C':
            type = Context;
            break;
        case 'u':
        case 'U':
            type = Unified;
            break;
        case 'n':
            type = Rcs;
            break;
        case 's':
            type = Summary;
            break;
        case 'h':
        case 'H':
            // Sets both fields, so hl ends as Html with IgnoreLineEnds, but lh as Html with Words.
            type = Html;
            mode = Words;
            break;
        case 'v':
            type = Html;
            mode = CharClasses;
            break;
        case 'l':
            mode = IgnoreLineEnds;
            break;
        case 'b':
            mode = IgnoreBlankAmount;
            break;
        case 'w':
            mode = IgnoreBlanks;
            break;
        default:
            if (*p >= '0' && *p <= '9')
            {
                // The letters come from the server: a long digit run
                // saturates instead of overflowing.
                context = context > (INT_MAX - 9) / 10 ? INT_MAX : context * 10 + (*p - '0');
                // Digits add up across letters: u1c2 gives Context with a count of 12. A written 0
                // stays 0 and does not become -1.
                digits = true;
            }
        }
    }
    if (!digits) context = -1;
}
