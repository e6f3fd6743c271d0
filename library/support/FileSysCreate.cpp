// The one place that names the concrete file classes.
#include "FileIOAppend.h"
#include "FileIOApple.h"
#include "FileIOBinary.h"
#include "FileIOBuffer.h"
#include "FileIOCompress.h"
#include "FileIOEmpty.h"
#include "FileIOResource.h"
#include "FileIOSymlink.h"
#include "FileIOUTF16.h"
#include "FileIOUnicode.h"
#include "FileSys.h"

// Turns a file class tag into a new object of the matching type, which the caller then owns. Only
// the buffer, Unicode and UTF-16 types receive lineType; for the rest it is dropped. FSC_NONE, or
// a value outside the listed cases, gives nullptr, so callers must test the result.
FileSys* FileSys::Create(FileSysClass c, LineType lineType)
{
    switch (c)
    {
    case FSC_BUFFER:
        return new FileIOBuffer(lineType);
    case FSC_COMPRESS:
        return new FileIOCompress;
    case FSC_BINARY:
        return new FileIOBinary;
    case FSC_SYMLINK:
        return new FileIOSymlink;
    case FSC_RESOURCE:
        return new FileIOResource;
    case FSC_EMPTY:
        return new FileIOEmpty;
    case FSC_UNICODE:
        return new FileIOUnicode(lineType);
    case FSC_UTF16:
        return new FileIOUTF16(lineType);
    case FSC_APPEND:
        return new FileIOAppend;
    case FSC_APPLE:
        return new FileIOApple;
    case FSC_NONE:
        break;
    }
    return nullptr;
}
