// AppleFork: takes the entries of an AppleSingle or AppleDouble stream
// as the splitter finds them, one entry at a time.
#pragma once

class Error;

class AppleFork
{
public:
    virtual ~AppleFork() = default;

    // Whether this handler takes entries of the id (1 is the data fork).
    virtual int Accepts(int entryId) = 0;
    virtual void BeginFork(int entryId, Error* e) = 0;
    virtual void WriteData(const char* bytes, int n, Error* e) = 0;
    virtual void EndFork(Error* e) = 0;
};
