// Joiner: receives the intersections that MapHalf::Join finds. The string
// itself is the joined text of the current result.
#pragma once

#include "StrBuf.h"

class Joiner : public StrBuf
{
public:
    Joiner() = default;
    Joiner(const Joiner&) = delete;
    Joiner& operator=(const Joiner&) = delete;
    virtual ~Joiner() = default;

    // Called once per intersection found.
    virtual void Insert() = 0;
};
