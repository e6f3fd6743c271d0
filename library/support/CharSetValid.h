// CharSetValid: checks that bytes form valid text of a character set,
// across calls (a sequence may continue in the next range).
#pragma once

class CharSetValid
{
public:
    // Check results.
    enum
    {
        Invalid = 0,
        Valid = 1,
        // The range ends inside a sequence, which stays pending.
        Incomplete = 3,
    };

    virtual ~CharSetValid() = default;
    // Forgets a pending sequence.
    virtual void Reset() = 0;
    // Checks length bytes. *position (when not null) receives the start
    // of the last sequence begun (the offending or unfinished character
    // for Invalid and Incomplete) or, for Valid, the end of the range.
    virtual int Check(const char* bytes, int length, const char** position) = 0;
};

// Accepts exactly the well-formed UTF-8 of RFC 3629.
class CharSetUTF8Valid : public CharSetValid
{
public:
    void Reset() override
    {
        pending = 0;
        rangeCheck = 0;
    }
    int Check(const char* bytes, int length, const char** position) override;

private:
    // Continuation bytes still expected.
    int pending = 0;
    // The range the next continuation byte must fall in (a class of the
    // byte table), 0 for any.
    int rangeCheck = 0;
};
