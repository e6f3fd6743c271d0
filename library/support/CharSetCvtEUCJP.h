// CharSetCvtEUCJP: UTF-8 to and from EUC-JP (eucJP-ms), with JIS X 0212
// and the user-defined rows 0xF5-0xFE of both planes on U+E000-U+E757.
//
// Inside the converters an EUC-JP code is: ASCII as the byte, SS2
// katakana as the byte after 0x8E, JIS X 0208 as its two bytes, JIS
// X 0212 as the two bytes after 0x8F minus 0x8080.
#pragma once

#include "CharSetCvt.h"

class CodeMap;

class CharSetCvtEUCJPtoUTF8 : public CharSetCvt
{
public:
    CharSetCvtEUCJPtoUTF8();
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
    CharStep* NewCharStep(const char* text) override;
    void TraceMapping(unsigned from, unsigned to) override;
    void TraceUnmapped(unsigned from, unsigned via, unsigned back) override;

    // An internal code as the traces print it, in one buffer per thread
    // that the next call overwrites.
    static const char* FormatEucCode(int code);

private:
    const CodeMap* map;
};

class CharSetCvtUTF8toEUCJP : public CharSetCvtFromUTF8
{
public:
    CharSetCvtUTF8toEUCJP();
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
    void TraceMapping(unsigned from, unsigned to) override;
    void TraceUnmapped(unsigned from, unsigned via, unsigned back) override;

private:
    const CodeMap* map;
};
