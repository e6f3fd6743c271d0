// FileIOResource: a resource fork's content, which travels as plain
// bytes; the class only gives the kind its own name.
#pragma once

#include "FileIOBinary.h"

class FileIOResource : public FileIOBinary
{
};
