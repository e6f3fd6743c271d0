// CharStep: walks a NUL-terminated byte string one character at a time
// without splitting multi-byte characters.
//
// A stepper never fails and never reads past the terminating NUL: a
// multi-byte step that would cross a NUL stops on it.
#pragma once

class CharStep
{
public:
    explicit CharStep(const char* text) : cursor(text) {}
    virtual ~CharStep() = default;

    // A new stepper for a charset id (1 UTF-8, 4 Shift-JIS, 5 EUC-JP,
    // 27 CP949, 28 CP936, 29 CP950; one byte for any other id). The
    // caller deletes it.
    static CharStep* Create(const char* text, int charSet);

    // Moves over one character and returns the new cursor.
    virtual const char* Next() { return ++cursor; }

    // Characters from the cursor to end (0 when the cursor is not
    // before end); the cursor is left at or past end.
    int CountTo(const char* end);
    // Advances over at most n characters, stopping early on a NUL (or
    // at the end, when one is set).
    const char* Skip(int n);
    // Where the text ends, for texts that hold NUL bytes of their own
    // (UTF-16, UTF-32); no step goes past it.
    void SetEnd(const char* e) { end = e; }

    const char* Ptr() const { return cursor; }
    void Set(const char* text) { cursor = text; }

protected:
    const char* cursor;
    const char* end = nullptr;
};

// 0x81-0xFE lead a two-byte character (CP936, GBK).
class CharStepCN : public CharStep
{
public:
    using CharStep::CharStep;
    const char* Next() override;
};

// 0x81-0xFD except 0xC9 lead a two-byte character.
class CharStepCP949 : public CharStep
{
public:
    using CharStep::CharStep;
    const char* Next() override;
};

// 0xA1-0xC6 and 0xC9-0xF9 lead a two-byte character (Big5 / CP950).
class CharStepCP950 : public CharStep
{
public:
    using CharStep::CharStep;
    const char* Next() override;
};

// 0x81-0x9F and 0xE0-0xFC lead a two-byte character.
class CharStepShiftJis : public CharStep
{
public:
    using CharStep::CharStep;
    const char* Next() override;
};

// 0x8E and 0xA1-0xFE lead two bytes, 0x8F three.
class CharStepEUCJP : public CharStep
{
public:
    using CharStep::CharStep;
    const char* Next() override;
};

// Steps by the lead byte's sequence length, but never past a NUL.
class CharStepUTF8 : public CharStep
{
public:
    using CharStep::CharStep;
    const char* Next() override;
};
