// SpecField: one field of a form definition: its tag, data type, option,
// layout and the few numbers the form editor shows it with. Parsed from
// and written back to one element of the server's definition string
// ("Tag;key:value;...;;").
#pragma once

#include <cstdint>

#include "StrBuf.h"

class Error;

enum SpecType
{
    SDT_WORD = 0,
    SDT_WLIST,
    SDT_SELECT,
    SDT_LINE,
    SDT_LLIST,
    SDT_DATE,
    SDT_TEXT,
    SDT_BULK,
};

enum SpecOpt
{
    SDO_OPTIONAL = 0,
    SDO_DEFAULT,
    SDO_REQUIRED,
    SDO_ONCE,
    SDO_ALWAYS,
    SDO_KEY,
};

enum SpecFmt
{
    SDF_NORMAL = 0,
    SDF_LEFT,
    SDF_RIGHT,
    SDF_INDENT,
};

class SpecField
{
public:
    SpecField() = default;
    SpecField(const SpecField&) = delete;
    SpecField& operator=(const SpecField&) = delete;
    ~SpecField() = default;

    // Reads one element in place (the text is cut) and returns the text
    // after it. Unknown types and options go into e; unknown keys and
    // formats are ignored.
    char* Parse(char* element, Error* e);
    // Appends the element; the code is left out when it equals index.
    void Format(StrBuf& out, int index) const;

    // By name; an unknown name leaves the value as it was.
    void SetType(const char* name, Error* e);
    void SetOpt(const char* name, Error* e);
    // Reports an unknown name only when e is given.
    void SetFmt(const char* name, Error* e);

    // The name of the layout format.
    const char* TypeName() const;
    const char* DataTypeName() const;
    const char* OptName() const;

    bool IsWords() const { return type >= SDT_WORD && type <= SDT_SELECT; }
    bool IsList() const { return type == SDT_WLIST || type == SDT_LLIST; }
    bool IsText() const { return type == SDT_TEXT || type == SDT_BULK; }
    bool IsRequired() const { return opt == SDO_REQUIRED || opt == SDO_KEY; }
    bool IsReadOnly() const { return opt >= SDO_ONCE && opt <= SDO_KEY; }

    const StrBuf& Preset() const { return preset; }
    void SetPreset(const StrPtr& text) { preset.Set(text); }
    // The preset for a token (a select preset is a ","-separated list of
    // "value" and "token/value" entries); the result lives in this field
    // until the next call.
    const StrBuf& GetPreset(const char* token = nullptr);

    // Whether a select field takes the value; an accepted value becomes
    // the entry as the list writes it.
    bool CheckValue(StrBuf& value) const;

    // Whether the two define different data.
    bool Differs(const SpecField& other) const;

    static const char* NameOfType(int type);
    static const char* NameOfOpt(int opt);
    static const char* NameOfFmt(int fmt);

    int type = SDT_WORD;
    StrBuf tag;
    StrBuf preset;
    StrBuf values; // the "/"-separated choices of a select
    int code = 0;
    uint8_t words = 0;
    uint16_t len = 0;
    int opt = SDO_OPTIONAL;
    uint8_t maxwords = 0;
    int fmt = SDF_NORMAL;
    int seq = 0;
    int index = 0; // position in the definition

private:
    StrBuf presetResult;
};
