// DiffwReader: lines as DifflReader, compared ignoring every blank and
// tab and the line ends.
#pragma once

#include "DiffbReader.h"

class DiffwReader : public DiffbReader
{
public:
    using DiffbReader::DiffbReader;

    int Equal(int i, DiffSequence* other, int j) override;
    void Load(Error* e) override;
};
