// CharSetCvtSimple: UTF-8 to and from the single-byte code pages, the
// table-driven ones and ISO 8859-1 (which needs no table).
#pragma once

#include "CharSetCvt.h"
#include "CodePageTables.h"

class CodeMap;

// Encodes through a map looked up by page, while its counterpart below indexes the page's byte
// table directly and so needs no map.
class CharSetCvtUTF8toSimple : public CharSetCvtFromUTF8
{
public:
    // codePage must be an element of simpleCodePages, because the map is found from its position
    // there.
    explicit CharSetCvtUTF8toSimple(const SimpleCodePage* codePage);
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
    const SimpleCodePage* CodePage() const { return codePage; }

private:
    // Borrowed, and handed on to the converters that Duplicate and Reverse create, so the page
    // must outlive them all.
    const SimpleCodePage* codePage;
    // Shared by the encoders of the same page; not to be deleted here.
    const CodeMap* map;
};

class CharSetCvtSimpletoUTF8 : public CharSetCvt
{
public:
    explicit CharSetCvtSimpletoUTF8(const SimpleCodePage* codePage) : codePage(codePage) {}
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
    const SimpleCodePage* CodePage() const { return codePage; }

private:
    const SimpleCodePage* codePage;
};

// Has no table to choose, hence no constructor argument.
class CharSetCvtUTF8to8859_1 : public CharSetCvtFromUTF8
{
public:
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
};

class CharSetCvt8859_1toUTF8 : public CharSetCvt
{
public:
    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;
};
