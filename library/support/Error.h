// Error: what every fallible call of the library reports into; nothing
// throws. An error is a severity, the generic class of its most severe
// message, and up to 20 message ids with the named arguments that fill
// their %name% placeholders. Texts are made only when somebody formats
// the error, so it can travel, be localised, or be tested by id.
//
// An error that never fails costs three words and no allocation. It
// belongs to one thread.
#pragma once

#include "BufferDict.h"
#include "MessageId.h"
#include "StrBuf.h"

enum ErrorSeverity
{
    E_EMPTY = 0, // no error
    E_INFO = 1,  // information only
    E_WARN = 2,  // the operation went on
    E_FAILED = 3,
    E_FATAL = 4, // the connection or the program cannot go on
};

// Option bits of Error::Format.
enum ErrorFormatOptions
{
    EF_PLAIN = 0,
    EF_INDENT = 1,  // a tab before each message
    EF_NEWLINE = 2, // a newline after the last one too
    EF_NOXLATE = 4, // ignore localised formats ("lfmt0" ...)
    EF_CODE = 8,    // each message prefixed by its number and ':'
};

// One row of the table given to Error::MapId; the table ends with a
// row whose first id has low code bits 0.
struct ErrorIdMap
{
    MessageId incoming;
    MessageId outgoing;
};

class ErrorPrivate;

class Error
{
public:
    static constexpr int kMaxIds = 20;

    Error() = default;
    Error(const Error& other) { *this = other; }
    Error& operator=(const Error& other);
    ~Error();

    // Severity and generic class; the generic class means nothing while
    // the error is empty.
    int GetSeverity() const { return severity; }
    int GetGeneric() const { return generic; }
    bool Test() const { return severity != E_EMPTY; }
    bool IsInfo() const { return severity == E_INFO; }
    bool IsWarning() const { return severity == E_WARN; }
    bool IsError() const { return severity >= E_FAILED; }
    bool IsFatal() const { return severity == E_FATAL; }

    // Empty again; the next AddId starts over with ids and arguments.
    void Clear() { severity = E_EMPTY; }

    // Adds a message; its arguments follow with operator<<, in the
    // order of the placeholders of its format. The format must outlive
    // the error (catalog texts are static) until OwnTexts or a copy.
    Error& AddId(const MessageId& id);
    // A message whose code carries the severity alone; the text is
    // copied.
    Error& AddText(int severity, const char* text);

    // The value of the next placeholder of the newest message. A value
    // with no placeholder left is dropped; one for %!name% is taken and
    // never shown.
    Error& operator<<(const StrPtr& value);
    Error& operator<<(const StrPtr* value);
    Error& operator<<(const char* value);
    Error& operator<<(int value);

    // Newest message first, "\n" between them. An info error appends to
    // buf; a worse one replaces its text; an empty one leaves it alone.
    void Format(StrBuf& buf, int options = EF_PLAIN) const;
    // Message index (1 = oldest) alone, without any newline.
    void FormatOne(int index, StrBuf& buf, int options = EF_PLAIN) const;

    int IdCount() const;
    // i from 0 (oldest); null out of range.
    const MessageId* IdAt(int i) const;
    // The oldest message is id (compared by its low 16 code bits).
    bool FirstIdIs(const MessageId& id) const;

    // Where the placeholder values are looked up; null while no message
    // was ever added.
    StrDict* GetDict() const;

    // Takes other's severity and class when at least as severe, then its
    // ids (up to 20 in all) and arguments.
    void Merge(const Error& other);
    // Keeps the oldest eight messages.
    void LimitIds();
    // The outgoing id of the first row whose incoming code is the code
    // of any message held; null when none.
    const MessageId* MapId(const ErrorIdMap* table) const;
    // Copies formats and arguments that live outside the error into it.
    void OwnTexts();

    // Debug print to standard output.
    void Dump(const char* label) const;

    // The forms an error travels in inside RPC messages. Packing appends
    // to buf. Unpacking empties the error first and never reads past the
    // view; a view that ends early reads as zeros and empty texts.
    // Form 1 carries the messages already formatted, so every message
    // read back has the error's severity and class and no arguments.
    void PackForm1(StrBuf& buf) const;
    void UnpackForm1(const StrPtr& packed);
    // Form 2 carries codes, raw formats and arguments. The formats read
    // back point into the packed data: keep it alive, or call OwnTexts.
    void PackForm2(StrBuf& buf) const;
    void UnpackForm2(const StrPtr& packed);
    // As message variables: code0, fmt0, code1 ... beside the
    // arguments. With rawFormats 0 the literals of each format are put
    // as their bare text.
    void PutToDict(StrDict& dict, int rawFormats) const;
    // Reads the variables in place: the error then uses dict itself, so
    // dict must outlive it (or OwnTexts must run). No arguments can be
    // added to such an error.
    void ReadFromDict(StrDict& dict);

    // The host's text for an errno value; code 0 while errno is EMFILE
    // stands for EMFILE.
    static void SysErrorText(StrBuf& buf, int code);
    static void LastSysErrorText(StrBuf& buf);
    // The text of the calling thread's last socket error (NetErrors).
    static void LastNetErrorText(StrBuf& buf);
    // "%operation%: %arg%: %errmsg%" with the last system error's text.
    Error& AddSysError(const char* operation, const StrPtr& arg);
    // "%operation2%: %arg2%: %errmsg2%" with the last socket error's text.
    Error& AddNetError(const char* operation, const StrPtr& arg);
    // The last socket error by its Winsock constant's name, or "unknown
    // network error" with its number less 10000.
    Error& AddSocketError(const char* operation, const StrPtr& arg);

private:
    // Empties the private part: no ids, no arguments, own dictionary.
    void Reset();
    // Adds the id to a private part that exists.
    void Push(const MessageId& id);
    void Expand(int i, StrBuf& buf, int options) const;
    // Copies every format held into a fresh store (ownership 1),
    // keeping the walk position.
    void RebuildStore();
    // Arguments that live in an outside dictionary move into our own.
    void OwnArgs();
    ErrorPrivate* Rep();

    int severity = E_EMPTY;
    int generic = 0;
    ErrorPrivate* rep = nullptr;
};

// The part of an error allocated on first use.
class ErrorPrivate
{
public:
    // Where the formats of the ids live.
    enum Ownership
    {
        kStatic = 0,  // catalog texts
        kStore = 1,   // this part's format store
        kOutside = 2, // received data that the error does not own
    };

    ErrorPrivate() = default;
    ErrorPrivate(const ErrorPrivate&) = delete;
    ErrorPrivate& operator=(const ErrorPrivate&) = delete;

    // Appends a format with its terminator to the store and returns its
    // copy; formats and the walk already in the store follow the move.
    const char* Store(const char* text, int length);

    StrDict* argDict = &ownDict;
    BufferDict ownDict;
    int idCount = 0;
    MessageId ids[Error::kMaxIds] = {};
    StrBuf formatStore;
    int ownership = kStatic;
    // The next placeholder to fill, inside the newest format; null when
    // none is left.
    const char* walk = nullptr;
};
