// StrUtil: static operations on byte strings that the library shares.
#pragma once

#include <cstdint>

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
    // Appends Length()/2 bytes, one per pair of digits (either case; the
    // digits are not checked).
    static void FromHex(const StrPtr& hex, StrBuf& out);
    // Exactly 32 hexadecimal digits (a digest).
    static int IsHex32(const StrPtr& text);
    static int IsHexChar(char c);

    // Escaping. Unless said otherwise these empty out first.
    // The characters of depot syntax "@#%*" become %40 %23 %25 %2A.
    static void EncodeSpecialChars(const StrPtr& text, StrBuf& out);
    // Every byte of set becomes '%' and two upper-case hex digits.
    static void EncodeChars(const StrPtr& text, StrBuf& out, const char* set);
    // Back from EncodeSpecialChars: only %40 %23 %25 %2A (either case)
    // decode; any other %xx stays as it is, and so does "%%".
    static void DecodeSpecialChars(const StrPtr& text, StrBuf& out);
    // Every %xx with two hex digits becomes its byte; "%%" stays.
    static void DecodeChars(const StrPtr& text, StrBuf& out);
    // Control bytes below 0x80 become %xx; bytes from 0x80 up stay.
    static void EncodeNonPrintable(const StrPtr& text, StrBuf& out);
    // Control bytes below 0x80 become '_'.
    static void PrintableCopy(const StrPtr& text, StrBuf& out);
    // In place over the text's length; only ASCII letters change.
    static void LowerAscii(StrPtr& text);
    static void UpperAscii(StrPtr& text);
    static void UpperFirst(StrPtr& text);
    // In place, up to the terminator.
    static void ReplaceChar(char* text, char from, char to);
    // Every occurrence of pattern, left to right and not overlapping.
    static void ReplaceAll(StrBuf& out, const StrPtr& text, const StrPtr& pattern,
                           const StrPtr& replacement);
    // Appends format with every %'literal'% reduced to its bare text.
    static void StripLiterals(const StrPtr& format, StrBuf& out);
    // "%%" before a decimal digit becomes one '%'.
    static void ReducePercentDigits(const StrPtr& text, StrBuf& out);
    // Doubles every '%' of out from the offset start on.
    static void EscapePercents(StrBuf& out, int start);
    // Equal bytes, or letters that differ only in case when caseMode
    // lets them compare equal.
    static int SameLetter(char a, char b);

    // Appends text with "%name%" taken from dict ("%%" is '%'). An absent
    // name stays as "%name%" and, with missing given, is put into it with
    // an empty value. A '%' without its closing '%' is dropped.
    static void ExpandVars(StrBuf& out, const StrPtr& text, StrDict* dict,
                           StrDict* missing = nullptr);
    // Splits a command line into at most max words, copied into out
    // (which holds them afterwards: the words point into it). A double
    // quote toggles quoting and is dropped; "" gives one '"'. Returns the
    // number of words.
    static int SplitWords(const StrPtr& text, StrBuf& out, char** words, int max);
    // In place: ends each line at CR, LF or CR LF with a 0 byte and stores
    // up to max line starts. Returns the number stored.
    static int SplitLines(StrPtr& text, char** lines, int max);
    // Appends every line of text after a tab; the last line ends with a
    // newline whether or not it had one.
    static void IndentLines(StrBuf& out, const StrPtr& text);
    // Drops one trailing "\n", then one trailing "\r".
    static void StripLineEnd(StrBuf& buf);
    static void LfToCrLf(const StrPtr& text, StrBuf& out);
    // Appends the host of "//host/...".
    static void HostOfUncPath(const StrPtr& text, StrBuf& out);
    // Debug output: printable bytes as they are, others as <xx>, then a
    // newline.
    static void DumpPrintable(const StrPtr& bytes);

    // Characters in the library's character set (GlobalCharSet): bytes
    // when it is 0, else stepped over multi-byte characters. Texts are
    // terminated after their length.
    static int CharCount(const StrPtr& text);
    // Sets out to the first n characters of text (all when shorter).
    static void TruncateChars(const StrPtr& text, StrBuf& out, int n);
    // In UTF-8, the length of the longest valid prefix; else the length.
    static int ValidUtf8Length(const StrPtr& text);

    // Narrows prefix to the directory part it shares with path (ASCII
    // case folded when caseMode is 1); it keeps ending at a '/'. While
    // started is 0 the call takes path up to its last '/' and sets it.
    static void CommonDirPrefix(StrBuf& prefix, int& started, const StrPtr& path);
    // Joins up to count items with separator into about width
    // characters: an item longer than its share keeps its ends around
    // "...", and when the rest no longer fits "(n)" stands in for the n
    // items left out before the last. With encodeSet, items are escaped
    // first (EncodeChars, then EncodeNonPrintable).
    static void JoinElided(StrBuf& out, int count, const StrPtr* items, int width, char separator,
                           const char* encodeSet = nullptr);

    // Packing into byte buffers. Writers append; readers consume from the
    // front of the view and never read past its end.
    // 4 bytes, least significant first; fewer than 4 left read as 0 and
    // consume nothing.
    static void PackInt(StrBuf& out, int v);
    static int UnpackInt(StrPtr& in);
    // 8 bytes, the same way.
    static void PackInt64(StrBuf& out, int64_t v);
    static int64_t UnpackInt64(StrPtr& in);
    // Decimal text and a 0 byte.
    static void PackDecimal(StrBuf& out, int64_t v);
    static int64_t UnpackDecimal(StrPtr& in);
    // A 4-byte length, then the bytes.
    static void PackString(StrBuf& out, const StrPtr& s);
    static void UnpackString(StrPtr& in, StrPtr& view);
    static void UnpackString(StrPtr& in, StrBuf& copy);
    // A decimal length and a 0 byte, then the bytes.
    static void PackDecimalString(StrBuf& out, const StrPtr& s);
    static void UnpackDecimalString(StrPtr& in, StrPtr& view);
    static void UnpackDecimalString(StrPtr& in, StrBuf& copy);
    // Up to n bytes, stopping after a 0 byte. UnpackBytes returns the
    // count copied into dest.
    static void PackBytes(StrBuf& out, const char* bytes, int n);
    static int UnpackBytes(StrPtr& in, char* dest, int n);
    // The bytes alone. UnpackRaw fills as much of target as the data
    // allows and returns the count.
    static void PackRaw(StrBuf& out, const StrPtr& s);
    static int UnpackRaw(StrPtr& in, StrPtr& target);
};
