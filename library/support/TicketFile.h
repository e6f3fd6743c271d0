// TicketFile: the file of login tickets, one per server port and user,
// and in the same format the file of trusted server key fingerprints.
// Each line is "port=user:value". The user ends at the line's last ':',
// so a user name may hold colons, except under the trust markers
// "**++**", "++++++" and "******", where it ends at the first one, so
// that a fingerprint keeps its colons. "******" as a user matches any
// user.
//
// An object serves one operation: lookup, store or listing (a second
// one answers failure, so callers make a new object each time). A store
// rewrites the whole file through a fresh temporary file beside it,
// renamed over the old one only when complete, and leaves it readable
// by its owner alone.
#pragma once

#include "StrBuf.h"

class Error;
class FileSys;
class VarArray;

class TicketFile
{
public:
    // path is the caller's and must outlive the object; empty means no
    // file.
    explicit TicketFile(const StrPtr* path);
    TicketFile(const TicketFile&) = delete;
    TicketFile& operator=(const TicketFile&) = delete;
    ~TicketFile();

    // A port without ':' is taken as "localhost:" and the port, both
    // here and in Store.
    // The value for the port and user, or null (no entry, or no usable
    // file). Valid while the object lives.
    const char* TicketFor(const StrPtr& port, const StrPtr& user);
    // Replaces or appends the entry, or with remove set drops it, then
    // rewrites the file. Non-zero when the object cannot be prepared;
    // other failures go into e and leave the old file as it was.
    int Store(const StrPtr& port, const StrPtr& user, const StrPtr& value, int remove, Error* e);
    // "port value\n" for each entry whose user is exactly user.
    int ListByUser(const StrPtr& user, StrBuf& out) { return Listing(out, &user); }
    // "port (user) value\n" for each entry.
    int List(StrBuf& out) { return Listing(out, nullptr); }

private:
    struct Entry;

    int Prepare();
    void Load(Error* e);
    void Parse(const StrBuf& line);
    Entry* Match(const StrPtr& port, const StrPtr& user);
    void Rewrite(Error* e);
    Entry* At(int i) const;
    // Every entry, or those of one user; 0 when the file cannot be read.
    int Listing(StrBuf& out, const StrPtr* user);

    VarArray* entries = nullptr;
    FileSys* file = nullptr;
    const StrPtr* path;
};
