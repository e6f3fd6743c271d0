// PathNT: the Windows path syntax, as pure text. '/' and '\' are both
// separators, drive letters and UNC shares form the fixed head of a
// path, and names compare with ASCII letters folded.
//
// Every walk over the text steps whole characters of the path's
// character set, so the second byte of a double-byte character is
// never taken for a '\'.
#pragma once

#include "PathSys.h"

class PathNT : public PathSys
{
public:
    explicit PathNT(int charset = 0) : charset(charset) {}

    using PathSys::operator=;

    void AssignCanonical(const StrPtr& root, const StrPtr& canonical) override;
    void AssignLocal(const StrPtr& dir, const StrPtr& name) override;
    // Refuses (0) a path whose rest climbs out of root through "..".
    int RelativeCanonical(const StrPtr& root, StrBuf& out) override;
    int UpToParent(StrBuf* last = nullptr) override;
    // 0 for a path that only looks under root, such as root\..\x.
    int LiesUnder(const StrPtr& root) override;
    void UseCharSet(int id) override { charset = id; }

    int CharSet() const { return charset; }

private:
    int charset;
};
