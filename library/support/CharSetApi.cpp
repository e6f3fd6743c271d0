/*
 * Maps character-set names and host codeset names to numeric ids, and answers simple questions
 * about an id. The locale's codeset goes through the same table as an explicitly given codeset
 * name, and its id is then kept for the life of the process. An override takes precedence over
 * that kept id, and the name "auto" follows whichever of the two is in force.
 */
#include "CharSetApi.h"

#include <atomic>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

namespace
{
// The index is the id, so the order must match the CharSet enum: names[13] is "utf16le" and
// Utf16Le is 13.
const char* const names[] = {
    "none",        "utf8",          "iso8859-1",
    "utf16-nobom", "shiftjis",      "eucjp",
    "winansi",     "winoem",        "macosroman",
    "iso8859-15",  "iso8859-5",     "koi8-r",
    "cp1251",      "utf16le",       "utf16be",
    "utf16le-bom", "utf16be-bom",   "utf16",
    "utf8-bom",    "utf32-nobom",   "utf32le",
    "utf32be",     "utf32le-bom",   "utf32be-bom",
    "utf32",       "utf8unchecked", "utf8unchecked-bom",
    "cp949",       "cp936",         "cp950",
    "cp850",       "cp858",         "cp1253",
    "cp737",       "iso8859-7",
};
// Catches a wrong number of names but not a wrong order; the 35 has to agree with Count().
static_assert(sizeof names / sizeof names[0] == 35);

// The host's codeset names (as nl_langinfo spells them, compared without
// case) for the code pages that discovery knows. "cp737" and
// "iso8859-7" are never discovered.
struct CodesetName
{
    const char* codeset;
    int id;
};
const CodesetName codesets[] = {
    {"ANSI_X3.4-1968", CharSetApi::None}, // the C locale
    {"UTF-8", CharSetApi::Utf8},
    {"ISO-8859-1", CharSetApi::Iso8859_1},
    {"SHIFT_JIS", CharSetApi::ShiftJis},
    {"SJIS", CharSetApi::ShiftJis},
    {"CP932", CharSetApi::ShiftJis},
    {"EUC-JP", CharSetApi::EucJp},
    {"CP1252", CharSetApi::WinAnsi},
    {"IBM437", CharSetApi::WinOem},
    {"CP437", CharSetApi::WinOem},
    {"MACINTOSH", CharSetApi::MacOsRoman},
    {"ISO-8859-15", CharSetApi::Iso8859_15},
    {"ISO-8859-5", CharSetApi::Iso8859_5},
    {"KOI8-R", CharSetApi::Koi8R},
    {"CP1251", CharSetApi::Cp1251},
    {"UTF-16LE", CharSetApi::Utf16LeBom},
    {"UTF-16BE", CharSetApi::Utf16BeBom},
    {"UTF-32LE", CharSetApi::Utf32LeBom},
    {"UTF-32BE", CharSetApi::Utf32BeBom},
    // The host's Korean, Chinese and Taiwanese codesets are subsets of
    // the Windows code pages that discovery maps them to.
    {"EUC-KR", CharSetApi::Cp949},
    {"CP949", CharSetApi::Cp949},
    {"GBK", CharSetApi::Cp936},
    {"CP936", CharSetApi::Cp936},
    {"GB2312", CharSetApi::Cp936},
    {"BIG5", CharSetApi::Cp950},
    {"CP950", CharSetApi::Cp950},
    {"IBM850", CharSetApi::Cp850},
    {"CP850", CharSetApi::Cp850},
    {"IBM858", CharSetApi::Cp858},
    {"CP858", CharSetApi::Cp858},
    {"CP1253", CharSetApi::Cp1253},
};

// Must differ from -1, which is a real override value: a codeset name that has no id.
constexpr int kNoOverride = -2;
std::atomic<int> overrideId{kNoOverride};

// Read without touching the process locale (other threads may use it).
int LocaleId()
{
    // Initialised once, even when threads race to get here, so later changes to the environment
    // have no effect.
    static const int id = []
    {
        locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (loc == static_cast<locale_t>(0)) return CharSetApi::FromCodesetName("ANSI_X3.4-1968");
        // The id is worked out before freelocale, since the returned string may belong to loc.
        int found = CharSetApi::FromCodesetName(nl_langinfo_l(CODESET, loc));
        freelocale(loc);
        return found;
    }();
    return id;
}
} // namespace

int CharSetApi::IdOf(const char* name)
{
    if (!name) return -1;
    if (!std::strcmp(name, "auto")) return FromCodePage();
    for (int id = 0; id < Count(); ++id)
        if (!std::strcmp(name, names[id])) return id;
    return -1;
}

const char* CharSetApi::NameOf(int id)
{
    return id >= 0 && id < Count() ? names[id] : nullptr;
}

int CharSetApi::FromCodesetName(const char* codeset)
{
    if (!codeset) return -1;
    for (const CodesetName& c : codesets)
        if (!strcasecmp(codeset, c.codeset)) return c.id;
    return -1;
}

int CharSetApi::FromCodePage()
{
    int id = overrideId.load(std::memory_order_relaxed);
    return id != kNoOverride ? id : LocaleId();
}

void CharSetApi::SetLocaleCodeset(const char* codeset)
{
    // An unknown name stores -1, and FromCodePage then answers -1 instead of falling back to the
    // locale. Relaxed order is enough because no other data is published through this value.
    overrideId.store(codeset ? FromCodesetName(codeset) : kNoOverride, std::memory_order_relaxed);
}

int CharSetApi::IsUnicode(int id)
{
    return id == Utf8 || id == Utf16NoBom || (id >= Utf16Le && id <= Utf8UncheckedBom);
}

int CharSetApi::UnitSize(int id)
{
    if (id < 0 || id >= Count()) return 0;
    // The ranges rely on the enum order: 15 lies within 13 to 17 and gives 2, 22 lies within 19 to
    // 24 and gives 4, and 18 falls between them and gives 1.
    if (id == Utf16NoBom || (id >= Utf16Le && id <= Utf16)) return 2;
    if (id >= Utf32NoBom && id <= Utf32) return 4;
    return 1;
}
