// NetTrustFileSeam: the trust file as the known-host check uses it: one
// value per server address and marker user ("**++**" trusted,
// "++++++" replacement), in the ticket-file format (port=user:value per
// line, a port without ':' taken as "localhost:" and the port). Here a
// small reader and writer of that format, until the library's ticket-file
// class takes over in this one place.
#pragma once

#include "Error.h"
#include "StrBuf.h"

// The value stored for host and user; false when there is none or the
// file cannot be read.
bool NetTrustFileLookup(const StrPtr& path, const StrPtr& host, const StrPtr& user, StrBuf& value);
// Stores (or with remove, removes) the entry and rewrites the file
// through a temporary file beside it, owner read-only; false with e set
// when the file could not be written (the old one then stays).
bool NetTrustFileStore(const StrPtr& path, const StrPtr& host, const StrPtr& user,
                       const StrPtr& value, bool remove, Error& e);
