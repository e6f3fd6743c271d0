/*
 * Turns a syntax choice into a new path object, PathUNIX being the fallback.
 */
#include "PathSys.h"

#include "GlobalCharSet.h"
#include "PathNT.h"
#include "PathUNIX.h"

PathSys::~PathSys() = default;

PathSys* PathSys::Create(Syntax syntax)
{
    switch (syntax)
    {
    case Syntax::NT:
        // Copied at creation; later changes to the global set need UseCharSet.
        return new PathNT(GlobalCharSet::Get());
    case Syntax::Local:
    case Syntax::UNIX:
        break;
    }
    return new PathUNIX;
}
