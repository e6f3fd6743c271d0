// DiffbReader: lines as DifflReader, compared ignoring the amount of
// blanks and tabs: a run counts as one blank, and as nothing before the
// line end. Line ends are ignored.
#pragma once

#include "DifflReader.h"

class DiffbReader : public DifflReader
{
public:
    using DifflReader::DifflReader;

    int Equal(int i, DiffSequence* other, int j) override;
    void Load(Error* e) override;
};
