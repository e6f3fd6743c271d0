// WordReader: tokens end with their first white-space byte (blank, tab,
// LF, VT, FF or CR), which belongs to them. Equal as LineReader.
#pragma once

#include "LineReader.h"

class WordReader : public LineReader
{
public:
    using LineReader::LineReader;

    void Load(Error* e) override;
};
