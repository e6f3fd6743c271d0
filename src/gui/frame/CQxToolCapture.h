// CQxToolCapture: turns the output a tool writes into its pipe into
// status lines. The reader reads into WriteArea, at most Room() bytes,
// so that a read never runs past the buffer whatever was kept from the
// last pass, and hands each read to Commit.
//
// A line ends at a carriage return or line feed; the break and the
// control characters right after it are passed over, so several breaks
// in a row end one line. A command prompt ("\r\nX:...>") at the end of
// a read is held back and shown only when more output follows. A text
// without any break that grows past kLongLine bytes is shown at once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CQxToolCapture
{
public:
    static constexpr size_t kBufferSize = 4092;
    static constexpr size_t kLongLine = 2048;

    char* WriteArea() { return m_Buffer + m_Kept; }
    size_t Room() const { return kBufferSize - m_Kept; }
    // A read of count bytes (above 0) into WriteArea; the lines it
    // completes are appended to lines.
    void Commit(size_t count, std::vector<std::string>& lines);
    // The pipe has closed: the kept text becomes a line, a held-back
    // prompt is dropped.
    void Finish(std::vector<std::string>& lines);

private:
    char m_Buffer[kBufferSize];
    size_t m_Kept = 0;
    std::string m_Prompt;
};
