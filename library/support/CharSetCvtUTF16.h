// CharSetCvtUTF16: UTF-8 to and from UTF-16 and UTF-32, in either byte
// order, with or without a byte-order mark.
//
// Decoding, a mark at the start of the text always wins over the
// configured order, whether or not the converter writes marks.
#pragma once

#include "CharSetCvt.h"

class CharSetCvtUTF16 : public CharSetCvtFromUTF8
{
public:
    // order: 1 little-endian, 0 big-endian, -1 native (little-endian).
    CharSetCvtUTF16(int order, int bom)
        : configuredOrder(order == 0 ? 0 : 1), currentOrder(configuredOrder), withBom(bom ? 1 : 0)
    {
    }

    void ResetState() override
    {
        atStart = 1;
        markWritten = 0;
        currentOrder = configuredOrder;
    }

    int ConfiguredOrder() const { return configuredOrder; }
    int CurrentOrder() const { return currentOrder; }
    int WithBom() const { return withBom; }

protected:
    unsigned SaveState() const override
    {
        return unsigned(atStart) | unsigned(currentOrder) << 1 | unsigned(markWritten) << 2;
    }
    void RestoreState(unsigned state) override
    {
        atStart = int(state & 1);
        currentOrder = int(state >> 1 & 1);
        markWritten = int(state >> 2 & 1);
    }

    // The shared loops, by code-unit size (2 or 4 bytes).
    template <int Unit>
    void Encode(const char*& source, const char* sourceEnd, char*& target, char* targetEnd);
    template <int Unit>
    void Decode(const char*& source, const char* sourceEnd, char*& target, char* targetEnd);

    int configuredOrder;
    int currentOrder;
    int withBom;
    // The mark of this text is out; a retry after a full target must not
    // write it again.
    int markWritten = 0;
};

class CharSetCvtUTF816 : public CharSetCvtUTF16
{
public:
    using CharSetCvtUTF16::CharSetCvtUTF16;
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
};

class CharSetCvtUTF168 : public CharSetCvtUTF16
{
public:
    using CharSetCvtUTF16::CharSetCvtUTF16;
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
    // Steps over whole 16-bit units.
    CharStep* NewCharStep(const char* text) override;
};

class CharSetCvtUTF832 : public CharSetCvtUTF16
{
public:
    using CharSetCvtUTF16::CharSetCvtUTF16;
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
};

class CharSetCvtUTF328 : public CharSetCvtUTF16
{
public:
    using CharSetCvtUTF16::CharSetCvtUTF16;
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
    // Steps over whole 32-bit units.
    CharStep* NewCharStep(const char* text) override;
};
