#include "FileIOUnicode.h"

#include <cstring>

#include "CharSetCvt.h"
#include "Error.h"
#include "MsgSupp.h"

FileIOUnicode::FileIOUnicode(LineType t) : FileIOBuffer(t) {}

void FileIOUnicode::SetCharSetCvt(CharSetCvt* cvt)
{
    converter = cvt;
    if (!cvt) return;
    cvt->SetLine(1);
    cvt->SetCharCount(0);
    cvt->ResetState();
}

void FileIOUnicode::Open(int openMode, Error* e)
{
    // The staging buffer follows the I/O buffer, whose size may have
    // changed while closed.
    staging.SetSize(ioBuffer.Length());
    staged = 0;
    FileIOBuffer::Open(openMode, e);
}

void FileIOUnicode::Close(Error* e)
{
    FileIOBuffer::Close(e);
    converter = nullptr;
    staged = 0;
}

void FileIOUnicode::TranslationFailed(Error* e)
{
    e->AddId(MsgSupp::FileTransFailed) << converter->Line() << path;
}

int FileIOUnicode::Fill(Error* e)
{
    if (!converter) return FileIOBuffer::Fill(e);
    char* stage = staging.Text();
    cursor = ioBuffer.Text();
    available = 0;
    for (;;)
    {
        int room = staging.Length() - staged;
        int n = room > 0 ? ReadStream(stage + staged, room, e) : 0;
        if (n < 0) return -1;
        staged += n;
        if (staged == 0) return 0;
        converter->ClearError();
        const char* src = stage;
        char* dst = ioBuffer.Text();
        converter->Convert(src, stage + staged, dst, ioBuffer.Text() + ioBuffer.Length());
        if (converter->LastError() == CharSetCvt::BadChar)
        {
            TranslationFailed(e);
            return -1;
        }
        int used = int(src - stage);
        int produced = int(dst - ioBuffer.Text());
        staged -= used;
        memmove(stage, src, size_t(staged));
        if (produced > 0)
        {
            available = produced;
            return produced;
        }
        if (n == 0 && used == 0)
        {
            // The file ends inside a character: its bytes cannot be
            // handed out, and saying so quietly would pass off a cut
            // text as whole.
            staged = 0;
            TranslationFailed(e);
            return -1;
        }
        // Nothing made yet (a byte-order mark alone, or a character cut
        // by a short read): more input decides.
        if (n == 0 && staged == 0) return 0;
    }
}

void FileIOUnicode::Flush(Error* e)
{
    if (!converter)
    {
        FileIOBuffer::Flush(e);
        return;
    }
    if (pending <= 0) return;
    converter->ClearError();
    const char* src = ioBuffer.Text();
    char* dst = staging.Text();
    converter->Convert(src, ioBuffer.Text() + pending, dst, staging.Text() + staging.Length());
    int used = int(src - ioBuffer.Text());
    int produced = int(dst - staging.Text());
    if (converter->LastError() == CharSetCvt::BadChar || (!used && !produced))
    {
        // Either a character the set cannot hold, or the text ends inside
        // a character: the rest is dropped, and the write stops.
        pending = 0;
        TranslationFailed(e);
        return;
    }
    if (produced > 0) WriteStream(staging.Text(), produced, e);
    pending -= used;
    memmove(ioBuffer.Text(), src, size_t(pending));
}
