/*
 * Finds a Windows language id for a POSIX locale name. UiLanguageFromEnvironment takes the first
 * variable that gives a name and passes it to UiLanguageId, which cuts off codeset and modifier
 * and then searches the table for the full name before the bare language.
 */
#include "UiLanguage.h"

#include <cstdlib>
#include <cstring>

namespace guiplatform
{
namespace
{
struct LanguageRow
{
    const char* name; // "ll" or "ll_CC"
    uint16_t id;
};

// Territory rows before the bare language, which is its primary id.
const LanguageRow kLanguages[] = {
    {"en_GB", 0x809}, {"en_AU", 0xC09}, {"en_CA", 0x1009}, {"en", 0x409},    {"de_AT", 0xC07},
    {"de_CH", 0x807}, {"de", 0x407},    {"fr_BE", 0x80C},  {"fr_CA", 0xC0C}, {"fr_CH", 0x100C},
    {"fr", 0x40C},    {"es_MX", 0x80A}, {"es", 0xC0A},     {"pt_BR", 0x416}, {"pt", 0x816},
    {"zh_TW", 0x404}, {"zh_HK", 0xC04}, {"zh", 0x804},     {"it", 0x410},    {"nl", 0x413},
    {"sv", 0x41D},    {"da", 0x406},    {"nb", 0x414},     {"no", 0x414},    {"fi", 0x40B},
    {"pl", 0x415},    {"cs", 0x405},    {"hu", 0x40E},     {"ru", 0x419},    {"uk", 0x422},
    {"tr", 0x41F},    {"el", 0x408},    {"he", 0x40D},     {"ar", 0x401},    {"ja", 0x411},
    {"ko", 0x412},
};
} // namespace

uint16_t UiLanguageId(const std::string& localeName)
{
    // "ll_CC.codeset@modifier"
    std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    // Tested after the cut, so that "C.UTF-8" counts as "C".
    if (name.empty() || name == "C" || name == "POSIX") return 0x409;
    std::string lang = name.substr(0, name.find('_'));
    for (const LanguageRow& row : kLanguages)
        if (name == row.name) return row.id;
    // A territory without a row of its own falls back to its language: "de_LU" finds "de", 0x407.
    for (const LanguageRow& row : kLanguages)
        if (lang == row.name) return row.id;
    return 0x409;
}

uint16_t UiLanguageFromEnvironment()
{
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string value(v);
        // "de:fr" gives "de". A value that starts with ':' gives an empty entry, and the loop goes
        // on to LC_ALL.
        if (!std::strcmp(var, "LANGUAGE")) value = value.substr(0, value.find(':'));
        if (!value.empty()) return UiLanguageId(value);
    }
    return 0x409;
}
} // namespace guiplatform
