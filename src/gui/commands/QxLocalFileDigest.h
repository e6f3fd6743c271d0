// Whether a workspace file still holds the server's revision: its local
// digest (MD5 of the content as the server computes it for the file's
// type) against the server's digest of the file record.
//
// The digest needs the server's character set for the path: unless the
// caller says its connection is ready, a temporary connection is made
// first (on the calling thread; it blocks while it connects). Any thread.
#pragma once

#include <string>

#include "QxFileHelpers.h"

// 1 unchanged, or the record has no digest (the disk is not read); 0
// changed, or the temporary connection failed; errorResult when the
// file could not be digested (missing, unreadable).
int IsLocalFileUnchanged(const CQxFileFacts& file, int errorResult, bool connectionReady);
// 1 with the local digest (32 upper-case hexadecimal digits) in digest;
// 0 when the temporary connection failed; errorResult when the file
// could not be digested. digest is emptied first.
int GetLocalFileDigest(const CQxFileFacts& file, std::wstring& digest, int errorResult,
                       bool connectionReady);
