// DiffOptions: which form a comparison is written in and how the files
// are cut into tokens, parsed from the short letter strings that diff
// requests carry ("u3", "cw", "h" ...).
#pragma once

class StrPtr;

class DiffOptions
{
public:
    // Output forms.
    enum Type
    {
        Normal = 0,
        Context = 1,
        Unified = 2,
        Rcs = 3,
        Html = 4,
        Summary = 5,
    };

    // Token readers.
    enum Mode
    {
        Lines = 0,
        Words = 1,
        IgnoreLineEnds = 2,
        IgnoreBlankAmount = 3,
        IgnoreBlanks = 4,
        CharClasses = 5,
    };

    // Letters left to right, later ones winning; unknown characters are
    // skipped. Digits make the context count; without any it is -1.
    void Parse(const char* letters);
    // A null string gives the defaults: normal, lines, context -1.
    void Parse(const StrPtr* letters);

    void Parse(const char* letters, int length);

    int type = Normal;
    int mode = Lines;
    int context = -1;
};
