/*
 * Edits the version by byte positions, in an order that matters: its last dot goes before blanks
 * turn into dots.
 */
#include "ServerVersionText.h"

#include <algorithm>

std::string BuildServerVersionText(const std::string& fileVersion)
{
    // With three characters or fewer this part is empty and the text starts with a dot.
    std::string t = (fileVersion.size() > 3 ? fileVersion.substr(3, 3) : std::string()) + " ";
    std::string v = fileVersion;
    size_t dot = v.rfind('.');
    if (dot != std::string::npos) v.erase(dot, 1);
    t += "U" + v;
    std::replace(t.begin(), t.end(), ' ', '.');
    if (t.size() > kServerVersionTextMax) t.resize(kServerVersionTextMax);
    return t;
}
