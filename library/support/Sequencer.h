// Sequencer: cuts the file of a DiffSequence into tokens and decides
// whether two tokens with equal hashes are really equal. One subclass
// per reader mode.
#pragma once

#include "Error.h"

class DiffSequence;
class ReadBuffer;

class Sequencer
{
public:
    Sequencer(DiffSequence* sequence, ReadBuffer* file) : sequence(sequence), file(file) {}
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;
    virtual ~Sequencer() = default;

    // Token i of this sequence against token j of the other, read again
    // from both files: 1 when equal.
    virtual int Equal(int i, DiffSequence* other, int j) = 0;
    // Reads the whole file from the start, adding each token; stops
    // when e holds a warning or worse.
    virtual void Load(Error* e) = 0;
    // How many of the n pairs (i + t, j + t) from the first on are
    // Equal, up to the first that is not.
    virtual int EqualRun(int i, DiffSequence* other, int j, int n)
    {
        int t = 0;
        while (t < n && Equal(i + t, other, j + t))
            ++t;
        return t;
    }

protected:
    DiffSequence* sequence;
    ReadBuffer* file;
};
