// The application core's text and status services used by the command
// layer. Callable from any thread unless said otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MessageBus.h"

// What WM_STATUS_TEXT and WM_STATUS_TEXT2 carry; the main window takes it.
struct CQxStatusText : guiplatform::MessagePayload
{
    std::wstring text;
};
struct CQxStatusLines : guiplatform::MessagePayload
{
    std::vector<std::wstring> lines;
};

// Status levels.
enum
{
    kStatusInfo = 0,
    kStatusCompleted = 1,
    kStatusWarning = 2,
    kStatusError = 3,
    kStatusQuiet = 4, // dropped by the main window
    kStatusSummary = 5,
    kStatusContinued = 6, // second and later rows of a message
    kStatusOther = 7,
};

// A copy of the text posted to the main window with WM_STATUS_TEXT;
// nothing for an empty text; dropped when there is no main window. True
// when the message was posted.
bool PostStatusMsg(const std::wstring& text, int level, bool flag = false);
bool PostStatusLines(std::vector<std::wstring> lines, int level, bool flag = false);
// A status line from any thread: on the user-interface thread the main
// window takes it before the call returns; elsewhere PostStatusMsg.
void AddToStatus(const std::wstring& text, int level, bool flag = false);
// The lParam of the status messages: level in the low 16 bits, the flag
// as kStatusFlagBit.
intptr_t StatusParam(int level, bool flag);

// The language module's text of the id; empty when it has none.
std::wstring LoadStringResource(int id);
// The text of the id with its inserts %1, %2 ... filled.
std::wstring FormatStringResource(int id, const std::vector<std::wstring>& inserts);

// Tabs removed, a line feed without its carriage return gets one, a
// final line end dropped.
std::wstring FormatServerText(const std::wstring& text);
// Without regard to case when the server compares so, else exactly.
int CompareServerCase(const std::wstring& a, const std::wstring& b);
// Position of what in text from start, both lower-cased; -1 when absent.
int FindNoCase(const std::wstring& text, const std::wstring& what, int start = 0);
// After the last dot of the last path component; empty when none.
std::wstring GetFileExtension(const std::wstring& path);
// The value of the first line that begins with the field name: the text
// after that line's first tab, or when it has none the indented block
// that follows up to the next empty line; trimmed; empty when absent.
std::wstring GetSpecFieldValue(const std::wstring& field, const std::wstring& form);
// The first n characters of the text (all of it when shorter); a
// character keeps the combining marks that follow it.
std::wstring LeftChars(const std::wstring& text, int n);

// Over at most n characters, as CompareServerCase.
int CompareServerCaseN(const std::wstring& a, const std::wstring& b, size_t n);
// How many leading characters the texts share, by the server's case rule
// (upper-cased when it ignores case).
int CommonPrefixLength(const std::wstring& a, const std::wstring& b);
// The number of line feeds.
int CountLines(const std::wstring& text);
// The path as the file system spells it. Local names are case-sensitive
// here, so that is the path itself.
std::wstring GetExactPathCase(const std::wstring& path);

// Line ends between the server's LF and the edit controls' CR LF. Each
// drops the line ends at the very end of the text.
// Every LF without its CR gets one; CR LF pairs and lone CRs stay.
std::wstring LfToCrLf(const std::wstring& text);
// Every CR becomes CR LF (a CR LF pair therefore CR LF LF); the CRs at
// the end are dropped.
std::wstring CrToCrLf(const std::wstring& text);
// Every CR removed; the LFs at the end are dropped.
std::wstring CrLfToLf(const std::wstring& text);
// Tabs, CRs and LFs become one blank each, except at the start and right
// after a blank, where they are dropped.
std::wstring TabsToBlanks(const std::wstring& text);
// Lines longer than the column broken with CR LF after their last blank
// (or other character up to code 32) within the column; a line without
// one stays whole, existing line ends stay.
std::wstring WrapText(const std::wstring& text, int column);

// WM_COMMAND with the command id to the target: sent when called on the
// user-interface thread, posted from any other thread (a worker that the
// user-interface thread may be waiting for must not wait for it in turn).
// Nothing without a bus or a target.
void SendCommandFromAnyThread(guiplatform::MessageBus* bus, guiplatform::TargetId target,
                              uint32_t command);
