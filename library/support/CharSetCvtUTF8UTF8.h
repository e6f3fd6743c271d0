// CharSetCvtUTF8UTF8: UTF-8 to UTF-8, adding or dropping the byte-order
// mark and, when checked, stopping at ill-formed input ("utf8",
// "utf8-bom", "utf8unchecked-bom").
#pragma once

#include <memory>

#include "CharSetCvt.h"
#include "CharSetValid.h"

class CharSetCvtUTF8UTF8 : public CharSetCvtFromUTF8
{
public:
    enum
    {
        Bom = 1,
        Checked = 2,
    };

    // direction +1 writes the library's UTF-8 out (a mark is added with
    // Bom), -1 reads it in (checked with Checked).
    CharSetCvtUTF8UTF8(int direction, int flags);

    CharSetCvt* Duplicate() const override;
    CharSetCvt* Reverse() const override;
    int Convert(const char*& source, const char* sourceEnd, char*& target,
                char* targetEnd) override;

    int Direction() const { return direction; }
    int Flags() const { return flags; }

private:
    int direction;
    int flags;
    std::unique_ptr<CharSetUTF8Valid> validator;
};
