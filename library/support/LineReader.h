// LineReader: tokens are lines, LF included; the last may lack it.
// Equal tokens have the same bytes.
#pragma once

#include "Sequencer.h"

class LineReader : public Sequencer
{
public:
    using Sequencer::Sequencer;

    int Equal(int i, DiffSequence* other, int j) override;
    void Load(Error* e) override;
};
