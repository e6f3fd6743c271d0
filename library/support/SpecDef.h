// SpecDef: the definition of one kind of form (client, label, job ...):
// its fields in order, as the server's definition string gives them.
// Built once per kind, then used to read form text into a SpecData and
// to write form text from one, any number of times.
#pragma once

#include "StrBuf.h"
#include "VarArray.h"

class Error;
class SpecData;
class SpecField;
class StrDict;

class SpecDef
{
public:
    SpecDef() = default;
    // The comment is written at the head of every form; it is not copied
    // and must outlive the definition.
    SpecDef(const char* definition, const char* comment, Error* e);
    SpecDef(const SpecDef&) = delete;
    SpecDef& operator=(const SpecDef&) = delete;
    ~SpecDef();

    void SetComment(const char* text)
    {
        comment.Set(text ? text : "", text ? int(strlen(text)) : 0);
    }

    // Appends the fields of a definition string; loading stops after the
    // element in which an error arose.
    void LoadDefinition(const char* definition, Error* e);
    // The definition string of all fields.
    void Format(StrBuf& out) const;

    // A new field with that tag and the defaults, at the end.
    SpecField* Add(const StrPtr& tag);
    int Count() const { return fields.Count(); }
    SpecField* At(int i) const;
    // By tag, ignoring the case of ASCII letters; null with an error
    // when none.
    SpecField* Find(const StrPtr& name, Error* e) const;
    SpecField* FindByCode(int code, Error* e) const;

    // Reads form text into data. Stops at the first error and adds the
    // line it was found on; validating also checks select values and
    // required fields.
    void ReadForm(const char* text, SpecData* data, Error* e, bool validate);
    // Form text of data's values, after the comment.
    void WriteForm(SpecData* data, StrBuf& out);
    // Every value of data into the dictionary: list values under the tag
    // and their index, the others under the tag.
    void Extract(SpecData* data, StrDict& dict);

private:
    StrPtr comment;
    VarArray fields; // of owned SpecField
    StrBuf definition;
};
