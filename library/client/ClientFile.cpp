/*
 * Decodes the server's file-type digits into the type word a file object is made with, builds
 * converters between UTF-8 and content character sets, and digests file content through them. The
 * type word also decides whether a transfer is digested as received or as written. A table leads
 * back from detected types to the names a server of a given level knows.
 */
#include "ClientFile.h"

#include "CharSetApi.h"
#include "Error.h"
#include "Md5Hash.h"
#include "StrBufDict.h"

// The converter is a unique_ptr member and goes after this body, so it still exists while the file
// that may use it is deleted.
ClientFile::~ClientFile()
{
    // The new file first: it may share the folder descriptor of the one
    // it replaces.
    delete file;
    delete existing;
    delete checksum;
    delete matchDict;
}

namespace
{
// Letters of either case count on from 10, past hexadecimal: 'F' is 15, 'O' is 24 and 'Q' is 26.
// Other characters give 0.
int Digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 0;
}
} // namespace

// Missing digits count as 0, and combinations not listed stay binary. For example "02" has kind 0
// and line end 2, giving 0x1 + 0x2000 = 0x2001, while "101" has modifier 1 and gives 0xC02.
FileSysType ClientFile::TypeFromWire(const StrPtr* wire)
{
    if (!wire) return FST_TEXT;
    const char* t = wire->Text();
    int n = wire->Length();
    int kind = n > 0 ? Digit(t[0]) : 0;
    int lineEnd = n > 1 ? Digit(t[1]) : 0;
    int modifier = n > 2 ? Digit(t[2]) : 0;
    FileSysType type = FST_BINARY;
    if (modifier == 0)
    {
        switch (kind)
        {
        case 0:
            type = 0x1;
            break;
        case 2:
            type = 0x101;
            break;
        case 3:
            type = 0x102;
            break;
        case 4:
            type = 0x6;
            break;
        case 5:
            type = 0x7;
            break;
        case 6:
            type = 0x106;
            break;
        case 7:
            type = 0x107;
            break;
        case 8:
            type = 0xC;
            break;
        case 9:
            type = 0x1001;
            break;
        case 10:
            type = 0x10C;
            break;
        case 11:
            type = 0x1101;
            break;
        case 12:
            type = 0x201;
            break;
        case 13:
            type = 0x202;
            break;
        case 14:
            type = 0x301;
            break;
        case 15:
            type = 0x302;
            break;
        case 24:
            type = 0xE;
            break;
        case 26:
            type = 0x10E;
            break;
        default:
            break;
        }
    }
    else if (modifier == 1 && kind == 1)
        type = 0xC02;
    else if (modifier == 1 && kind == 3)
        type = 0xD02;
    // Kinds 9 and 11 already carry a line-end value in 0x1000, so adding another would change it
    // to a different mode.
    if (type < 0x1000 && lineEnd >= 1 && lineEnd <= 4) type += FileSysType(lineEnd) * 0x1000;
    return type;
}

int ClientFile::DigestsStream(FileSysType type)
{
    // The mask drops the line-end and flag bits: 0x2001 still counts as kind 1.
    int kind = int(type & 0xF);
    return kind == 1 || kind == 12 || kind == 14 || (type & 0x200) || type == 0x7;
}

// The caller owns the converter. A character set of 0 on either side means no translation.
CharSetCvt* ClientFile::NewConverter(int from, int to)
{
    if (from == to || from == 0 || to == 0) return nullptr;
    return CharSetCvt::NewForPair(from, to);
}

void ClientFile::DigestOf(FileSys* f, StrBuf& hex, Error& e)
{
    std::unique_ptr<CharSetCvt> cvt(NewConverter(f->GetContentCharSet(), CharSetApi::Utf8));
    f->SetCharSetCvt(cvt.get());
    f->ContentDigest(hex, &e);
    // The file must let go of the converter before the unique_ptr deletes it on return.
    f->SetCharSetCvt(nullptr);
}

// The row with null names ends the table. A server below level 4 gets "binary" instead of "apple"
// for 0x202; rows with level -1 have the same action on both sides.
const ClientFileTypeName kClientFileTypeNames[] = {
    {0x1, 0, CFT_USE, CFT_BYSIZE, "text", "text", "ctext"},
    {0x101, 0, CFT_INSTEAD, CFT_BYSIZE, "xtext", "text", "text+Cx"},
    {0x2, 0, CFT_USE, CFT_USE, "binary", "binary", nullptr},
    {0x102, 0, CFT_INSTEAD, CFT_USE, "xbinary", "binary", nullptr},
    {0x202, 4, CFT_INSTEAD, CFT_USE, "apple", "binary", nullptr},
    {0x302, 4, CFT_INSTEAD, CFT_USE, "apple+x", "binary", nullptr},
    {0x402, 3, CFT_INSTEAD, CFT_USE, "ubinary", "binary", nullptr},
    {0x6, 1, CFT_REFUSE, CFT_USE, "symlink", nullptr, nullptr},
    {0x7, 2, CFT_REFUSE, CFT_USE, "resource", nullptr, nullptr},
    {0x8, -1, CFT_REFUSE, CFT_REFUSE, "special", nullptr, nullptr},
    {0x5, -1, CFT_REFUSE, CFT_REFUSE, "directory", nullptr, nullptr},
    {0x9, -1, CFT_ASSUME, CFT_ASSUME, "missing", "text", nullptr},
    {0xA, -1, CFT_ASSUME, CFT_ASSUME, "unreadable", "text", nullptr},
    {0xB, -1, CFT_ASSUME, CFT_ASSUME, "empty", "text", nullptr},
    {0xC, 5, CFT_INSTEAD, CFT_BYSIZE, "unicode", "text", "unicode+C"},
    {0x10C, 5, CFT_INSTEAD, CFT_BYSIZE, "xunicode", "text", "xunicode+C"},
    {0xE, 6, CFT_INSTEAD, CFT_BYSIZE, "utf16", "binary", "utf16+C"},
    {0x10E, 6, CFT_INSTEAD, CFT_BYSIZE, "xutf16", "binary", "xutf16+C"},
    {0, 0, 0, 0, nullptr, nullptr, nullptr},
};
