// TransDict: a dictionary seen in the client's character set. Reads
// convert the target's names to its character set and its values back;
// writes go to the target converted. The inherited entries cache the
// converted pairs.
#pragma once

#include "StrBufDict.h"

class CharSetCvt;

class TransDict : public StrBufDict
{
public:
    // target stays the caller's; toClient (from the target's character
    // set) becomes the dictionary's, and so does its reverse.
    TransDict(StrDict* target, CharSetCvt* toClient);
    TransDict(const TransDict&) = delete;
    TransDict& operator=(const TransDict&) = delete;
    ~TransDict() override;

    CharSetCvt* ToClient() const { return toClient; }
    CharSetCvt* ToServer() const { return toServer; }
    // The converter error of the last operation, 0 when it went well,
    // and the text that failed.
    int LastError() const { return lastError; }
    const StrBuf& Untranslated() const { return untranslated; }

    // After a failed conversion: "No Translation for parameter ..." with
    // the failed bytes in hexadecimal; otherwise the plain report.
    void ReportMissing(const StrPtr& name, Error* e) override;

protected:
    StrPtr* DoFind(const StrPtr& name) override;
    void DoPut(const StrPtr& name, const StrPtr& value) override;
    // Entry i of the target; a name that cannot be converted reads as
    // "variable" and the index, a value as "untranslatable".
    int DoEntryAt(int i, StrPtr& name, StrPtr& value) override;

private:
    // Caches the pair and hands out the cached copy.
    StrPtr* Cache(const StrPtr& name, const StrPtr& value);
    void Failed(const StrPtr& text, CharSetCvt* cvt);

    StrDict* target;
    CharSetCvt* toClient;
    CharSetCvt* toServer;
    int lastError = 0;
    StrBuf untranslated;
};
