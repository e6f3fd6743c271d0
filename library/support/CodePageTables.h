// CodePageTables: the constant mapping tables of the converters, and
// the sorted-pair lookup that searches them.
//
// The tables are generated (tools/gen_charset_tables.py) and committed;
// each pair array is sorted by its first member.
#pragma once

#include <cstdint>

struct CodePair
{
    uint16_t key;
    uint16_t value;
};

// Binary search of key in count pairs sorted by key: the value, or miss.
uint16_t CodePairLookup(unsigned key, const CodePair* table, int count, uint16_t miss);

// A single-byte code page: its pairs {UCS, byte} sorted by UCS, and the
// UCS code of each byte from firstByte to 0xFF (U+FFFD: no mapping).
struct SimpleCodePage
{
    const CodePair* pairs;
    int pairCount;
    const uint16_t* bytes;
    int firstByte;
};

// Indexed as the converters' table numbers: 0 CP437, 1 Mac OS Roman,
// 2 ISO 8859-15, 3 ISO 8859-5, 4 KOI8-R, 5 Windows-1251, 6 Windows-1252,
// 7 CP850, 8 CP858, 9 Windows-1253, 10 ISO 8859-7, 11 CP737.
extern const SimpleCodePage simpleCodePages[12];

// Simple case folding {upper, folded}: below U+10000 (ASCII letters
// aside), and plane 1 as offsets within the plane.
extern const CodePair foldCaseBmp[];
extern const int foldCaseBmpCount;
extern const CodePair foldCasePlane1[];
extern const int foldCasePlane1Count;

// Double-byte and multi-byte code pages: decoding pairs {code, UCS} and
// encoding pairs {UCS, code}. EUC-JP codes: ASCII as the byte, SS2
// katakana as the second byte, JIS X 0208 as its two bytes, JIS X 0212
// as the two bytes after 0x8F minus 0x8080.
extern const CodePair cp936Decode[], cp936Encode[];
extern const int cp936DecodeCount, cp936EncodeCount;
extern const CodePair cp949Decode[], cp949Encode[];
extern const int cp949DecodeCount, cp949EncodeCount;
extern const CodePair cp950Decode[], cp950Encode[];
extern const int cp950DecodeCount, cp950EncodeCount;
extern const CodePair shiftjisDecode[], shiftjisEncode[];
extern const int shiftjisDecodeCount, shiftjisEncodeCount;
extern const CodePair eucjpDecode[], eucjpEncode[];
extern const int eucjpDecodeCount, eucjpEncodeCount;
