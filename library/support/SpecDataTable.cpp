/*
 * Keeps form values whole in a dictionary: the line methods go straight to it, past the word
 * splitting and the Get and Set route of the base class, and report no comment for a value.
 */
#include "SpecDataTable.h"

#include "SpecField.h"
#include "StrBufDict.h"

SpecDataTable::SpecDataTable(StrDict* d) : dict(d ? d : new StrBufDict), owned(!d) {}

SpecDataTable::~SpecDataTable()
{
    if (owned) delete dict;
}

StrPtr* SpecDataTable::GetLine(SpecField* field, int index, const char** comment)
{
    if (comment) *comment = nullptr;
    if (field->IsList()) return dict->FindAt(field->tag.Text(), index);
    // A single value has no second one to walk on to.
    return index ? nullptr : dict->Find(field->tag);
}

void SpecDataTable::SetLine(SpecField* field, int index, const StrPtr* value, Error*)
{
    if (field->IsList())
        dict->PutAt(field->tag, index, *value);
    else
        dict->Put(field->tag, *value);
}
