/*
 * Runs FileIOUnicode with a converter it owns, chosen by the direction of each open.
 */
#include "FileIOUTF16.h"

#include "CharSetCvtUTF16.h"

FileIOUTF16::FileIOUTF16(LineType t) : FileIOUnicode(t)
{
    SetContentCharSet(CharSetApi::Utf16);
}

void FileIOUTF16::SetPath(const StrPtr& name)
{
    FileIOUnicode::SetPath(name);
    SetContentCharSet(CharSetApi::Utf16);
}

void FileIOUTF16::Open(int openMode, Error* e)
{
    if (openMode == FOM_READ)
        own.reset(new CharSetCvtUTF168(1, 0));
    else
        own.reset(new CharSetCvtUTF816(1, 1));
    // The base version is named because the override here ignores its argument.
    FileIOUnicode::SetCharSetCvt(own.get());
    FileIOUnicode::Open(openMode, e);
    if (!IsOpen())
    {
        converter = nullptr;
        own.reset();
    }
}

void FileIOUTF16::Close(Error* e)
{
    // Closing flushes pending text through the converter, so own is released only afterwards.
    FileIOUnicode::Close(e);
    own.reset();
}
