// FileIOUnicode: a text file whose content is translated between UTF-8
// (the caller's side) and the character set of a converter. Without a
// converter it is a plain buffered text file. Line ends are translated
// on the UTF-8 side.
#pragma once

#include "FileIOBuffer.h"

class CharSetCvt;

class FileIOUnicode : public FileIOBuffer
{
public:
    explicit FileIOUnicode(LineType lineType);

    // The converter is the caller's; it starts a new text here.
    void SetCharSetCvt(CharSetCvt* cvt) override;
    void Open(int openMode, Error* e) override;
    void Close(Error* e) override;

    void Flush(Error* e) override;
    int Fill(Error* e) override;

protected:
    // The translation failure, with the converter's line and the name.
    void TranslationFailed(Error* e);

    CharSetCvt* converter = nullptr;

private:
    // Raw bytes on their way to or from the converter.
    FixedBuffer staging;
    int staged = 0;
};
