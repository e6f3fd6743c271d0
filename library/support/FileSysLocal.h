// FileSysLocal: the few path and character-set services the file layer
// needs, in one place so that the file layer does not care where they
// come from: the local path syntax (PathSys) and the converters
// (CharSetCvt). Paths are the host's POSIX names: '/' is the only
// separator.
#pragma once

#include "StrBuf.h"

class FileSysLocal
{
public:
    // The directory part of a path: "" for a bare name, "/" for a name
    // directly under the root, "" for "/" itself.
    static StrBuf Parent(const StrPtr& path);
    // dir + '/' + name with one '/' between; an absolute name replaces.
    static StrBuf Join(const StrPtr& dir, const StrPtr& name);
    // 1 when name is dir or lies below it, component by component,
    // bytes compared exactly; 0 for an empty dir.
    static int LiesUnder(const StrPtr& name, const StrPtr& dir);
    // The process's working directory; empty when it cannot be read.
    static StrBuf CurrentDir();

    // The library's global character set (0 none until configured).
    static int GlobalCharSet();
    // Converts bytes of a charset to UTF-8 into [out, out + room) with a
    // fresh converter (its start state not reset, so a byte-order mark
    // converts like any character); *produced is the output's length.
    // -1 when there is no converter for the charset, 1 for a character
    // that is invalid or cannot be mapped, else 0.
    static int ConvertToUtf8(int from, const char* bytes, int n, char* out, int room, int* produced);
    // 1 when the bytes are well-formed UTF-8; a sequence cut by the end
    // of the bytes counts as well-formed (the scan may stop inside it).
    static int Utf8Valid(const char* bytes, int n);
    // Characters of NUL-free UTF-8 text, and how many are ASCII white
    // space.
    static int CountUtf8(const char* text, int n, int* spaces);
};
