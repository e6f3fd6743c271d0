// WClassReader: tokens are maximal runs of one character class: CR; LF;
// letters, digits and bytes from 0x80 up; other white space (blank, tab,
// VT, FF); everything else. CRs right before an LF end with it in one
// token; any other LF stands alone. Equal as LineReader.
#pragma once

#include "LineReader.h"

class WClassReader : public LineReader
{
public:
    using LineReader::LineReader;

    void Load(Error* e) override;

    enum Class
    {
        kCr = 0,
        kLf = 1,
        kWord = 2,
        kSpace = 3,
        kOther = 4,
    };
    static int ClassOf(unsigned char c);
};
