// PathUNIX: the POSIX path syntax, the host's local one. '/' is the
// only separator ('\' is an ordinary byte of a name), there are no
// drives or shares, and names compare byte for byte.
//
// The text is walked byte by byte in every character set: no
// multi-byte set the library knows uses 0x2F as a following byte, so a
// '/' byte is always a whole character.
#pragma once

#include "PathSys.h"

class PathUNIX : public PathSys
{
public:
    using PathSys::operator=;

    void AssignCanonical(const StrPtr& root, const StrPtr& canonical) override;
    // An absolute name replaces the directory; leading "." and ".."
    // components of a relative one are resolved against it.
    void AssignLocal(const StrPtr& dir, const StrPtr& name) override;
    // Refuses (0) a path whose rest climbs out of root through "..".
    int RelativeCanonical(const StrPtr& root, StrBuf& out) override;
    int UpToParent(StrBuf* last = nullptr) override;
    // 0 for a path that only looks under root, such as root/../x.
    int LiesUnder(const StrPtr& root) override;
};
