// IndexedName: a numbered variable name such as "depotFile3" or
// "rev0,2", built in place without allocation. It is the StrPtr it
// shows; the text lives in the object, so it is not copyable.
#pragma once

#include "StrPtr.h"

class IndexedName : public StrPtr
{
public:
    IndexedName()
    {
        text[0] = 0;
        StrPtr::Set(text, 0);
    }
    IndexedName(const StrPtr& name, int index) { Set(name, index); }
    IndexedName(const IndexedName&) = delete;
    IndexedName& operator=(const IndexedName&) = delete;

    // A name too long for the buffer is cut so that the index and the
    // terminator always fit; callers use names of a few letters.
    void Set(const StrPtr& name, int index);
    void SetPair(const StrPtr& name, int index, int second);

    static constexpr int kSize = 64;

private:
    void Build(const StrPtr& name, const int* indices, int count);

    char text[kSize];
};
