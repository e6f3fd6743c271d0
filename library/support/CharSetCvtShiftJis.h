// CharSetCvtShiftJis: UTF-8 to and from Shift-JIS as Windows code page
// 932, with the user-defined rows 0xF0-0xF9 on U+E000-U+E757.
//
// Lead bytes are 0x81-0x9F and 0xE0-0xFC; 0xA0 and 0xFD-0xFF are single
// bytes (U+F8F0-U+F8F3), so that what the encoder writes reads back.
#pragma once

#include "CharSetCvt.h"

class CodeMap;

class CharSetCvtShiftJistoUTF8 : public CharSetCvt
{
public:
    CharSetCvtShiftJistoUTF8();
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
    CharStep* NewCharStep(const char* text) override;
    void TraceMapping(unsigned from, unsigned to) override;
    void TraceUnmapped(unsigned from, unsigned via, unsigned back) override;

    static bool IsLeadByte(unsigned char b)
    {
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    }

private:
    const CodeMap* map;
};

class CharSetCvtUTF8toShiftJis : public CharSetCvtFromUTF8
{
public:
    CharSetCvtUTF8toShiftJis();
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
    void TraceMapping(unsigned from, unsigned to) override;
    void TraceUnmapped(unsigned from, unsigned via, unsigned back) override;

private:
    const CodeMap* map;
};
