/*
 * Puts a character set conversion between the caller and the target dictionary. A lookup asks the
 * inherited entries first and goes to the target only on a miss, so a cached pair does not show
 * later changes made to the target directly. Each operation leaves its outcome in lastError and
 * untranslated, which ReportMissing reads, so a report has to come before the next operation.
 */
#include "TransDict.h"

#include "CharSetCvt.h"
#include "Error.h"
#include "IndexedName.h"
#include "MsgSupp.h"
#include "StrUtil.h"

TransDict::TransDict(StrDict* target, CharSetCvt* toClient)
    : target(target), toClient(toClient), toServer(toClient->Reverse())
{
}

TransDict::~TransDict()
{
    delete toClient;
    delete toServer;
}

// Relies on StrBufDict::DoPut leaving the new pair as the last used entry.
StrPtr* TransDict::Cache(const StrPtr& name, const StrPtr& value)
{
    StrBufDict::DoPut(name, value);
    return &At(used - 1)->value;
}

void TransDict::Failed(const StrPtr& text, CharSetCvt* cvt)
{
    untranslated.Set(text);
    lastError = cvt->LastError();
}

StrPtr* TransDict::DoFind(const StrPtr& name)
{
    // Cleared first, so that an error read after the conversions belongs to this lookup.
    toClient->ClearError();
    toServer->ClearError();
    lastError = 0;
    if (StrPtr* cached = StrBufDict::DoFind(name)) return cached;

    int length = 0;
    const char* serverName = toServer->ConvertInPlace(name.Text(), name.Length(), &length);
    if (!serverName)
    {
        Failed(name, toServer);
        return nullptr;
    }
    const StrPtr* raw = target->Find(StrPtr(serverName, length));
    if (!raw) return nullptr;
    const char* value = toClient->ConvertInPlace(raw->Text(), raw->Length(), &length);
    if (!value)
    {
        Failed(*raw, toClient);
        return nullptr;
    }
    StrPtr* cached = Cache(name, StrPtr(value, length));
    lastError = toClient->LastError();
    return cached;
}

// When the value cannot be converted, neither the target nor the cache changes. Otherwise the
// cache keeps the client's own text, and a later find returns it without converting back.
void TransDict::DoPut(const StrPtr& name, const StrPtr& value)
{
    int length = 0;
    const char* converted = toServer->ConvertInPlace(value.Text(), value.Length(), &length);
    if (!converted)
    {
        Failed(value, toServer);
        return;
    }
    target->Put(name, StrPtr(converted, length));
    StrBufDict::DoPut(name, value);
    lastError = toServer->LastError();
}

int TransDict::DoEntryAt(int i, StrPtr& name, StrPtr& value)
{
    StrPtr rawName, rawValue;
    if (!target->EntryAt(i, rawName, rawValue)) return 0;
    lastError = 0;
    int length = 0;
    // The converter's buffer is reused for the value: keep the name.
    StrBuf clientName;
    if (const char* n = toClient->ConvertInPlace(rawName.Text(), rawName.Length(), &length))
        clientName.Set(n, length);
    else
    {
        IndexedName stand(StrPtr("variable"), i);
        clientName.Set(stand);
        Failed(rawName, toClient);
    }
    const char* v = toClient->ConvertInPlace(rawValue.Text(), rawValue.Length(), &length);
    StrPtr clientValue = v ? StrPtr(v, length) : StrPtr("untranslatable");
    // When name and value both fail, the value's failure overwrites the name's in untranslated and
    // lastError.
    if (!v) Failed(rawValue, toClient);
    // The caller gets pointers into the cached copy, because clientName ends with this call and
    // the converter's buffer is reused by the next conversion.
    Cache(clientName, clientValue);
    name.Set(At(used - 1)->name);
    value.Set(At(used - 1)->value);
    return 1;
}

void TransDict::ReportMissing(const StrPtr& name, Error* e)
{
    if (!lastError)
    {
        StrBufDict::ReportMissing(name, e);
        return;
    }
    if (!e) return;
    StrBuf hex;
    StrUtil::ToHex(untranslated.Text(), untranslated.Length(), hex);
    e->AddId(MsgSupp::NoTrans) << name << hex;
}
