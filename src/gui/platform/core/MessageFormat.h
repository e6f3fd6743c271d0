// FormatInserts: fills a message format of the system's message style.
// %1 to %99 take the inserts in order (an optional "!printf-spec!" after
// the number is skipped: inserts arrive as finished text); %% is a
// percent sign, %n a line feed, %t a tab, "%0" ends the text, and "% ",
// "%." and "%!" give the character. An insert that is not supplied, or a
// '%' before anything else, stays as written, so a wrong format shows
// instead of losing text. Inserts are not rescanned.
#pragma once

#include <string>
#include <vector>

namespace guiplatform
{
std::string FormatInserts(const std::string& format, const std::vector<std::string>& inserts);
}
