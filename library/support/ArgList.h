// ArgList: a command as separate arguments. Its command text is for
// showing; a child started from the list gets the arguments themselves.
#pragma once

#include <string>
#include <vector>

#include "StrList.h"

class ArgList
{
public:
    void Append(const StrPtr& arg);
    void Append(const char* arg) { Append(StrPtr(arg)); }

    int Count() const { return list.Size(); }
    // Null when i is not below Count().
    const StrBuf* At(int i) const { return list.At(i); }

    // The arguments joined with one blank, each one that the C-runtime
    // rules would not read back as it is (a blank, a tab, a quote, or
    // nothing at all) quoted so that they do.
    void CommandText(StrBuf& out) const;

    std::vector<std::string> Args() const;

private:
    StrList list;
};
