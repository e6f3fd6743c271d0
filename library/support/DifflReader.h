// DifflReader: tokens are lines ending at LF, at CR LF or at a lone CR;
// every line end hashes as one LF, and a last line without one as if it
// had it. Tokens are equal when they differ at most in their line ends.
#pragma once

#include "Sequencer.h"

class DifflReader : public Sequencer
{
public:
    using Sequencer::Sequencer;

    int Equal(int i, DiffSequence* other, int j) override;
    void Load(Error* e) override;

protected:
    // What of a line goes into its hash.
    enum Hashing
    {
        kAll = 0,       // every byte, the line end as LF
        kBlankRuns = 1, // no line end; a run of blanks as one blank, none at the end
        kNoBlanks = 2,  // no line end, no blanks
    };

    void LoadLines(Error* e, Hashing hashing);
};
