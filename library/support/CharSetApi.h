// CharSetApi: the library's character-set ids and their names.
//
// An id is an integer from 0 ("none", no conversion) to Count() - 1.
// Names compare exactly (case-sensitive). The ids are part of the
// protocol (the "charset" variable carries the decimal id), so their
// numbers never change.
#pragma once

class CharSetApi
{
public:
    enum CharSet
    {
        None = 0,
        Utf8 = 1,
        Iso8859_1 = 2,
        Utf16NoBom = 3,
        ShiftJis = 4,
        EucJp = 5,
        WinAnsi = 6,
        WinOem = 7,
        MacOsRoman = 8,
        Iso8859_15 = 9,
        Iso8859_5 = 10,
        Koi8R = 11,
        Cp1251 = 12,
        Utf16Le = 13,
        Utf16Be = 14,
        Utf16LeBom = 15,
        Utf16BeBom = 16,
        Utf16 = 17,
        Utf8Bom = 18,
        Utf32NoBom = 19,
        Utf32Le = 20,
        Utf32Be = 21,
        Utf32LeBom = 22,
        Utf32BeBom = 23,
        Utf32 = 24,
        Utf8Unchecked = 25,
        Utf8UncheckedBom = 26,
        Cp949 = 27,
        Cp936 = 28,
        Cp950 = 29,
        Cp850 = 30,
        Cp858 = 31,
        Cp1253 = 32,
        Cp737 = 33,
        Iso8859_7 = 34,
    };

    static int Count() { return 35; }

    // The id named exactly `name`, or -1. "auto" answers FromCodePage().
    static int IdOf(const char* name);
    // The name of an id, or null when the id is out of range.
    static const char* NameOf(int id);

    // The id of the locale's codeset (the "ANSI" code page of this
    // host), or -1 when the codeset has no id here. The C locale
    // answers 0 ("none"). Reads the locale once; see SetLocaleCodeset.
    static int FromCodePage();
    // The id for a codeset name as nl_langinfo(CODESET) spells it, or
    // -1. "ANSI_X3.4-1968" (the C locale) answers 0.
    static int FromCodesetName(const char* codeset);
    // Replaces the codeset that FromCodePage reads (tests, and hosts
    // that choose the codeset otherwise); null goes back to the locale.
    static void SetLocaleCodeset(const char* codeset);

    // 1 for the Unicode ids (1, 3, 13 to 26), else 0.
    static int IsUnicode(int id);
    // Bytes per code unit: 2 for the UTF-16 ids, 4 for UTF-32, 1 for
    // every other valid id, 0 for an invalid one.
    static int UnitSize(int id);
};
