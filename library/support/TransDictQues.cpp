/*
 * Fetches from the target on every lookup and converts the value anew; the inherited entries only
 * give the results a place to live and are not searched here.
 */
#include "TransDictQues.h"

#include "CharSetCvt.h"

TransDictQues::~TransDictQues() = default;

StrPtr* TransDictQues::Convert(const StrPtr& name, const StrPtr& value)
{
    int length = 0;
    const char* converted = cvt->ConvertInPlaceRetry(value.Text(), value.Length(), &length);
    if (!converted) return nullptr;
    StrBufDict::DoPut(name, StrPtr(converted, length));
    return &At(used - 1)->value;
}

StrPtr* TransDictQues::DoFind(const StrPtr& name)
{
    const StrPtr* raw = target->Find(name);
    return raw ? Convert(name, *raw) : nullptr;
}

int TransDictQues::DoEntryAt(int i, StrPtr& name, StrPtr& value)
{
    StrPtr rawName, rawValue;
    if (!target->EntryAt(i, rawName, rawValue)) return 0;
    if (!Convert(rawName, rawValue)) StrBufDict::DoPut(rawName, StrPtr("untranslatable"));
    name.Set(At(used - 1)->name);
    value.Set(At(used - 1)->value);
    return 1;
}
