// FileIOUTF16: a UTF-16 text file, little-endian; written with a
// byte-order mark, read in the order its mark says (little-endian
// without one). The converter is its own, made at each open.
#pragma once

#include <memory>

#include "FileIOUnicode.h"

class FileIOUTF16 : public FileIOUnicode
{
public:
    explicit FileIOUTF16(LineType lineType);

    // The checked form goes through this one too.
    void SetPath(const StrPtr& name) override;
    using FileSys::SetPath;
    // The content is always UTF-16: another converter is not taken.
    void SetCharSetCvt(CharSetCvt* /*cvt*/) override {}
    void Open(int openMode, Error* e) override;
    void Close(Error* e) override;

private:
    std::unique_ptr<CharSetCvt> own;
};
