// SpecTokenizer: reads form text, one tag, value or text block at a
// time, with a state machine over seven character classes. It borrows
// the zero-terminated text and lives for one read of a form.
#pragma once

class Error;
class StrBuf;

class SpecTokenizer
{
public:
    // What Next found.
    enum Result
    {
        kEnd = 0,   // end of text, or an error went into e
        kTag = 1,   // a field name
        kValue = 2, // a value, or in block mode the whole block
        kValuesDone = 3,
    };
    // Next's modes: tags and line values, or one text block.
    enum Mode
    {
        kLines = 0,
        kBlock = 1,
    };

    explicit SpecTokenizer(const char* text);
    SpecTokenizer(const SpecTokenizer&) = delete;
    SpecTokenizer& operator=(const SpecTokenizer&) = delete;

    int Next(int mode, StrBuf& out, Error* e);
    // "Error detected at line N." with the current line.
    void ReportLine(Error* e) const;

    int Line() const { return line; }

private:
    void Step();

    const char* cursor;
    int cls;
    int line = 1;
    int state = 0;
    int pendingNewlines = 0;
    const char* endOfLine = nullptr; // where an unclosed quote's line ended
};
