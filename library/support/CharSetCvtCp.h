// CharSetCvtCp: UTF-8 to and from the Windows double-byte code pages
// 936 (GBK), 949 (Unified Hangul Code) and 950 (Big5).
//
// Codes outside the tables (the code pages' user-defined areas
// included) cannot be converted.
#pragma once

#include "CharSetCvt.h"
#include "CodePageTables.h"

class CodeMap;

// Code page to UTF-8; a concrete class names its table and lead bytes.
class CharSetCvtCptoUTF8 : public CharSetCvt
{
public:
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
    void TraceMapping(unsigned from, unsigned to) override;
    void TraceUnmapped(unsigned from, unsigned via, unsigned back) override;
    // 1 when the byte starts a double-byte character.
    virtual int IsLeadByte(unsigned char byte) const = 0;

protected:
    CharSetCvtCptoUTF8(const CodePair* table, int tableSize);

    const CodePair* table;
    int tableSize;
    const CodeMap* map;
    // IsLeadByte of every byte, filled by the concrete constructor.
    bool lead[256] = {};
    void FillLeadBytes();
};

// UTF-8 to a code page.
class CharSetCvtUTF8toCp : public CharSetCvtFromUTF8
{
public:
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
    void TraceMapping(unsigned from, unsigned to) override;
    void TraceUnmapped(unsigned from, unsigned via, unsigned back) override;

protected:
    CharSetCvtUTF8toCp(const CodePair* table, int tableSize);

    const CodePair* table;
    int tableSize;
    const CodeMap* map;
};

class CharSetCvtCp936toUTF8 : public CharSetCvtCptoUTF8
{
public:
    CharSetCvtCp936toUTF8();
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    CharStep* NewCharStep(const char* text) override;
    int IsLeadByte(unsigned char b) const override { return b >= 0x81 && b <= 0xFE; }
};

class CharSetCvtCp949toUTF8 : public CharSetCvtCptoUTF8
{
public:
    CharSetCvtCp949toUTF8();
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    CharStep* NewCharStep(const char* text) override;
    int IsLeadByte(unsigned char b) const override { return b >= 0x81 && b <= 0xFD && b != 0xC9; }
};

class CharSetCvtCp950toUTF8 : public CharSetCvtCptoUTF8
{
public:
    CharSetCvtCp950toUTF8();
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    CharStep* NewCharStep(const char* text) override;
    int IsLeadByte(unsigned char b) const override
    {
        return (b >= 0xA1 && b <= 0xC6) || (b >= 0xC9 && b <= 0xF9);
    }
};

class CharSetCvtUTF8toCp936 : public CharSetCvtUTF8toCp
{
public:
    CharSetCvtUTF8toCp936();
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
};

class CharSetCvtUTF8toCp949 : public CharSetCvtUTF8toCp
{
public:
    CharSetCvtUTF8toCp949();
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
};

class CharSetCvtUTF8toCp950 : public CharSetCvtUTF8toCp
{
public:
    CharSetCvtUTF8toCp950();
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
};
