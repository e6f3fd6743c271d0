// CQxToolsFile: the tools file that passes tools-menu entries between
// users. Written in UTF-16LE with a byte-order mark: a heading line with
// the user's name, a note line, then one line per entry: ">>" and
// thirteen tab-separated fields ended by CR LF. Read back in that form
// or in the locale's character set; lines not beginning with ">>" are
// passed over.
#pragma once

#include <string>
#include <vector>

class CQxToolsFile
{
public:
    struct Entry
    {
        std::wstring name, command, arguments, folder, promptText;
        int isConsole = 0, isPrompt = 0, isCloseOnExit = 0, isSubMenu = 0, isShowBrowse = 0,
            onContext = 0, isRefresh = 0, isOutput2Status = 0;
    };
    enum Status
    {
        kDone,
        kFull,      // more entries than free slots; detail: the text after ">>"
        kMalformed, // detail: the entry's name (the text after ">>" when even that failed)
    };
    struct ParseResult
    {
        Status status = kDone;
        std::wstring detail;
    };

    // A text field may not hold a tab, carriage return or line feed.
    static bool CanWrite(const Entry& entry);
    static std::wstring EntryLine(const Entry& entry);
    static std::wstring HeadLine(const std::wstring& user);
    // The text as file bytes: the mark, then UTF-16LE.
    static std::string EncodeUtf16(const std::wstring& text);
    // File bytes as text: UTF-16LE after a mark, otherwise the locale's
    // character set.
    static std::wstring Decode(const std::string& bytes);
    // Decodes as Decode does, one line at a time, so that a reader which
    // stops early leaves the rest of a long file undecoded: appends the
    // line at position (a byte offset; 0 is the file's start), its line
    // feed included, to text and returns the offset after it, which is
    // the size of bytes once all is decoded.
    static size_t DecodeLine(const std::string& bytes, size_t position, std::wstring& text);

    // Reads entry lines into entries, at most room of them; stops at the
    // first error, keeping the entries read before it.
    static ParseResult Parse(const std::wstring& text, int room, std::vector<Entry>& entries);

    // One field from position: characters up to the first control
    // character, which must be a tab or a carriage return. The position
    // after it, or npos.
    static size_t ReadToolField(const std::wstring& text, size_t position, std::wstring& field);
};
