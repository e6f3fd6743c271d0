// The test server's record writes '%' (and tabs, line ends, bytes
// outside ASCII) as %XX: the field as it was.
#pragma once

#include <string>

inline std::string UnescapeRecordField(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' && i + 2 < text.size())
        {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i];
    return out;
}
