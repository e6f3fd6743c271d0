// CharSetCvt: converts text between UTF-8 and another character set.
//
// Every converter has UTF-8 on one side. The base class is itself the
// byte-copy converter of "utf8unchecked". A converter keeps per-text
// state (error, line counters, start-of-text and byte-order state, its
// output buffer), so one converter is used by one thread at a time.
#pragma once

#include "CharSetApi.h"

class CharStep;

class CharSetCvt : public CharSetApi
{
public:
    // lastError values.
    enum
    {
        NoError = 0,
        // An invalid or unmappable character was met.
        BadChar = 1,
        // The input ends inside a character, or the output has no room
        // for the next character's encoding.
        Partial = 2,
    };

    CharSetCvt() = default;
    CharSetCvt(const CharSetCvt&) = delete;
    CharSetCvt& operator=(const CharSetCvt&) = delete;
    virtual ~CharSetCvt();

    // A new converter for (from, to), owned by the caller; null unless
    // one side is 1 (UTF-8) and the other is a valid id other than 0.
    static CharSetCvt* NewForPair(int from, int to);
    // The process-wide converter for (from, to), made on first use and
    // kept until exit; never delete it. Its error is cleared on every
    // hand-out, nothing else is reset. Safe to call from any thread;
    // the converter itself is still one thread's at a time.
    static CharSetCvt* CachedForPair(int from, int to);

    // New converters, owned by the caller: the same kind, and the kind
    // of the opposite direction.
    virtual CharSetCvt* Duplicate() const;
    virtual CharSetCvt* Reverse() const;

    // Converts from [source, sourceEnd) into [target, targetEnd),
    // advancing both cursors past what was converted. Stops when the
    // source is used up, the target is full, or at a character it cannot
    // convert: then lastError is set, source is left on that character
    // and target after the last complete character written. Returns 0.
    virtual int Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd);

    virtual int LastError() const { return lastError; }
    virtual void ClearError() { lastError = NoError; }

    // Whole-text conversions. Each answers the converted bytes followed
    // by two zero bytes, stores the byte count (without the zeros) in
    // *outLength when outLength is not null, and answers null on
    // failure. ConvertNew's buffer is the caller's (delete[]); the
    // other two answer the converter's own buffer, valid until the next
    // call on this converter. ConvertInPlaceRetry puts "?" in place of
    // each character that cannot be converted.
    virtual char* ConvertNew(const char* text, int length, int* outLength);
    virtual char* ConvertInPlace(const char* text, int length, int* outLength);
    virtual char* ConvertInPlaceRetry(const char* text, int length, int* outLength);

    // Prepares for the start of a new text (byte-order marks are written
    // or skipped only after this).
    virtual void ResetState() {}

    // One debug line each, through the debug-output seam.
    virtual void TraceMapping(unsigned from, unsigned to);
    virtual void TraceUnmapped(unsigned from, unsigned via, unsigned back);

    // A new stepper over text in this converter's source charset; the
    // caller deletes it.
    virtual CharStep* NewCharStep(const char* text);

    // Line number of the next character (1 at construction, counted at
    // each converted LF) and characters since the last LF.
    int Line() const { return line; }
    int CharCount() const { return charCount; }
    void SetLine(int n) { line = n; }
    void SetCharCount(int n) { charCount = n; }

protected:
    // The per-text state that Convert carries from call to call (start
    // of text, byte order), packed; the whole-text conversions restore
    // it before each retry so that every attempt starts alike.
    virtual unsigned SaveState() const { return 0; }
    virtual void RestoreState(unsigned) {}

    // Counts one converted character, c its code point.
    void Counted(unsigned c)
    {
        if (c == '\n')
        {
            ++line;
            charCount = 0;
        }
        else
            ++charCount;
    }

    int lastError = NoError;
    int line = 1;
    int charCount = 0;
    char* ownBuffer = nullptr;
    int ownBufferSize = 0;

private:
    // Grows ownBuffer to hold at least `size` bytes; keeps nothing.
    void GrowOwnBuffer(int size);
    char* ConvertOwn(const char* text, int length, int* outLength, bool retry);
};

// Base of every converter whose source is UTF-8.
class CharSetCvtFromUTF8 : public CharSetCvt
{
public:
    void ResetState() override { atStart = 1; }
    CharStep* NewCharStep(const char* text) override;

protected:
    // A byte-order mark at the start of the text is dropped, once.
    bool SkipStartMark(unsigned cp)
    {
        if (!atStart || cp != 0xFEFF) return false;
        atStart = 0;
        return true;
    }

    unsigned SaveState() const override { return unsigned(atStart); }
    void RestoreState(unsigned state) override { atStart = int(state & 1); }

    int atStart = 0;
};
