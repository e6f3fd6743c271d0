// Small text steps the server object records share.
#pragma once

#include <string>

class StrDict;

// The record's value of the name in wide text; empty when missing.
std::wstring TaggedText(StrDict* record, const char* name);
// An "Update" value in seconds since 1970 as a local date text; empty
// when it is not one.
std::wstring TaggedUpdateDate(StrDict* record);
std::wstring TrimTrailingSpace(const std::wstring& text);
// Whether the text holds the part anywhere, or begins with the head.
bool Contains(const std::wstring& text, const wchar_t* part);
bool StartsWith(const std::wstring& text, const std::wstring& head);
bool StartsWithNoCase(const std::wstring& text, const std::wstring& head);
// A line's description: without its leading quote, and cut from the
// blank before the last quote on.
std::wstring QuotedDescription(const std::wstring& first, const std::wstring& rest);
// Both quotes of a text longer than two characters enclosed in "'".
std::wstring WithoutEnclosingQuotes(const std::wstring& text);

// "<Word> name date 'description '" (branch and label lines), the first
// skip characters skipped; false without a '/' in the date.
bool ParseNameDateLine(const std::wstring& line, size_t skip, std::wstring& name,
                       std::wstring& date, std::wstring& description);
