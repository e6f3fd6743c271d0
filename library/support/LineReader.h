// LineReader: tokens are lines, LF included; the last may lack it.
// Equal tokens have the same bytes.
#pragma once

#include "Sequencer.h"

class LineReader : public Sequencer
{
public:
    using Sequencer::Sequencer;

    int Equal(int i, DiffSequence* other, int j) override;
    // Pairs of equal lengths compared as one block of bytes; token by
    // token only when the block differs.
    int EqualRun(int i, DiffSequence* other, int j, int n) override;
    void Load(Error* e) override;
};
