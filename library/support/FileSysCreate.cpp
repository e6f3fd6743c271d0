// The concrete classes live with the I/O layer: each class of the kind
// table gets its case here as it is built. Until then the factory has
// nothing to make and answers null, which callers already treat as an
// unsupported type.
#include "FileSys.h"

FileSys* FileSys::Create(FileSysClass /*c*/, LineType /*lineType*/)
{
    return nullptr;
}
