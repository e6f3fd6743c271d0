/*
 * Expands a format string in one pass from left to right. Plain characters are copied, and each
 * '%' is settled by the character after it: end mark, insert number or escape.
 */
#include "MessageFormat.h"

namespace guiplatform
{
namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

std::string FormatInserts(const std::string& format, const std::vector<std::string>& inserts)
{
    std::string out;
    out.reserve(format.size());
    size_t i = 0;
    while (i < format.size())
    {
        char c = format[i];
        // A '%' in last place is copied as it is, which also keeps format[i + 1] in range.
        if (c != '%' || i + 1 == format.size())
        {
            out += c;
            ++i;
            continue;
        }
        char next = format[i + 1];
        // Must come before the number branch, since '0' is a digit too: "%05" ends the text.
        if (next == '0') break;
        if (IsDigit(next))
        {
            size_t j = i + 1;
            size_t n = 0;
            // Two digits at most: "%123" is insert 12 and then a plain "3".
            for (int digits = 0; digits < 2 && j < format.size() && IsDigit(format[j]);
                 ++digits, ++j)
                n = n * 10 + static_cast<size_t>(format[j] - '0');
            size_t end = j;
            if (end < format.size() && format[end] == '!')
            {
                size_t close = format.find('!', end + 1);
                // For "%1!d!" at i = 0, close is 4 and end is 5. Without a closing '!', the
                // opening one is copied as text.
                if (close != std::string::npos) end = close + 1;
            }
            if (n >= 1 && n <= inserts.size())
                out += inserts[n - 1];
            else
                out.append(format, i, end - i);
            i = end;
            continue;
        }
        switch (next)
        {
        case '%':
            out += '%';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case ' ':
            out += ' ';
            break;
        case '.':
            out += '.';
            break;
        case '!':
            out += '!';
            break;
        default:
            out.append(format, i, 2);
            break;
        }
        i += 2;
    }
    return out;
}
} // namespace guiplatform
