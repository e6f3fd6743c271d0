// AppleSplitter: parses an AppleSingle or AppleDouble stream as it
// arrives, in pieces of any size, and hands each entry to the first
// handler that accepts its id. Entries are taken in descriptor order,
// one after the other; their offsets are not consulted.
#pragma once

#include "StrBuf.h"

class AppleFork;
class Error;

class AppleSplitter
{
public:
    AppleSplitter();

    // Handlers are the caller's, tried in the order added (five at
    // most).
    void AddHandler(AppleFork* handler);
    void Write(const char* bytes, int n, Error* e);
    // The stream ends: a stream cut short is reported. The splitter is
    // empty again afterwards, handlers included.
    void Done(Error* e);

    static constexpr int kMaxHandlers = 5;

private:
    enum
    {
        kHeader = 0,
        kDescriptors = 1,
        kBetween = 2,
        kEntry = 3,
    };

    // Collects up to wanted bytes into the buffer; true once complete.
    bool Collect(const char*& bytes, int& n);
    // Steps that need no bytes: starting and ending entries.
    void Advance(Error* e);
    void Reset();

    AppleFork* handlers[kMaxHandlers];
    int handlerCount = 0;
    StrBuf buffer;
    int state = kHeader;
    long wanted = 0;
    int index = 0;
    int count = 0;
    AppleFork* current = nullptr;
};
