/*
 * Owns heap strings through an array of StrPtr pointers: Append creates them, RemoveAt and the
 * destructor delete them.
 */
#include "StrList.h"

StrList::StrList() : array(std::make_unique<StrVarArray>()) {}

StrList::~StrList()
{
    for (int i = 0; i < array->Count(); ++i)
        delete At(i);
}

StrBuf* StrList::At(int i) const
{
    return static_cast<StrBuf*>(array->At(i));
}

StrBuf* StrList::Append()
{
    StrBuf* s = new StrBuf;
    array->Put(static_cast<StrPtr*>(s));
    return s;
}

void StrList::RemoveAt(int i)
{
    StrBuf* s = At(i);
    if (!s) return;
    // The slot goes first, so the array holds no dangling pointer.
    array->RemoveAt(i);
    delete s;
}

void StrList::SortByCase(int flag)
{
    array->SetCaseFlag(flag);
    array->Sort();
}
