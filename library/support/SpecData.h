// SpecData: where the values of a form come from and go to. SpecDef
// reads and writes form text through it one value line at a time;
// a subclass supplies the values as words (Get) and takes them (Set).
// The base splits and joins the words of word-type fields.
#pragma once

#include "StrBuf.h"

class Error;
class SpecField;

class SpecData
{
public:
    static constexpr int kMaxWords = 10;

    SpecData() = default;
    SpecData(const SpecData&) = delete;
    SpecData& operator=(const SpecData&) = delete;
    virtual ~SpecData();

    // The value at index (from 0) as one line, null when there is none;
    // it stays valid until the next call. *comment, when asked for, is
    // the value's comment or null.
    virtual StrPtr* GetLine(SpecField* field, int index, const char** comment);
    // Takes one value line. Word-type fields are split into words and
    // must have as many as the field allows, else nothing is stored.
    virtual void SetLine(SpecField* field, int index, const StrPtr* value, Error* e);

    // Subclasses override both. Get fills words (null after the last;
    // words[0] null when there is no value at index).
    virtual void Get(SpecField* field, int index, const char** words, const char** comment);
    virtual void Set(SpecField* field, int index, const char** words, Error* e);

protected:
    // The route GetLine and SetLine take to Get and Set.
    virtual void GetWords(SpecField* field, int index, const char** words, const char** comment)
    {
        Get(field, index, words, comment);
    }
    virtual void SetWords(SpecField* field, int index, const char** words, Error* e)
    {
        Set(field, index, words, e);
    }

    StrBuf line;
    const char* words[kMaxWords + 1] = {};
};
