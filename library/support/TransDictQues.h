// TransDictQues: a read view of another dictionary whose values are
// converted as they are looked up, with '?' in place of any character
// the converter cannot take. Used to read what the server says to the
// user, where a text with a few question marks beats no text.
#pragma once

#include "StrBufDict.h"

class CharSetCvt;

class TransDictQues : public StrBufDict
{
public:
    // Both stay the caller's: the converter is usually a TransDict's.
    TransDictQues(StrDict* target, CharSetCvt* cvt) : target(target), cvt(cvt) {}
    TransDictQues(const TransDictQues&) = delete;
    TransDictQues& operator=(const TransDictQues&) = delete;
    ~TransDictQues() override;

protected:
    // Names are looked up as they are; null when absent or when the
    // value cannot be converted even so.
    StrPtr* DoFind(const StrPtr& name) override;
    // Entry i of the target with its value converted the same way.
    int DoEntryAt(int i, StrPtr& name, StrPtr& value) override;

private:
    StrPtr* Convert(const StrPtr& name, const StrPtr& value);

    StrDict* target;
    CharSetCvt* cvt;
};
