#include "PathSys.h"

#include "PathNT.h"
#include "PathUNIX.h"

PathSys::~PathSys() = default;

PathSys* PathSys::Create(Syntax syntax)
{
    switch (syntax)
    {
    case Syntax::NT:
        return new PathNT(0);
    case Syntax::Local:
    case Syntax::UNIX:
        break;
    }
    return new PathUNIX;
}
