// SpecDataTable: form values held in a dictionary, under the field's tag,
// or for list fields under the tag followed by the value's index
// ("View0", "View1" ...). Values are kept whole; nothing is split.
#pragma once

#include "SpecData.h"

class StrDict;

class SpecDataTable : public SpecData
{
public:
    // Without a dictionary the table makes and owns its own.
    explicit SpecDataTable(StrDict* dict = nullptr);
    ~SpecDataTable() override;

    StrDict* Dict() const { return dict; }

    StrPtr* GetLine(SpecField* field, int index, const char** comment) override;
    void SetLine(SpecField* field, int index, const StrPtr* value, Error* e) override;

private:
    StrDict* dict;
    bool owned;
};
