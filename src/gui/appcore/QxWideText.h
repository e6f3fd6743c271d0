// QxWideText: the window code's wide text and the UTF-8 that the registry
// store, the environment and the client library's interfaces hold.
#pragma once

#include <string>
#include <string_view>

// Bytes that are not UTF-8 (a hand-edited store, a variable set in
// another encoding) read as U+FFFD each; nothing throws.
std::wstring WideFromUtf8(std::string_view utf8);
// Code points that UTF-8 cannot hold (surrogates, beyond U+10FFFF)
// become U+FFFD.
std::string Utf8FromWide(const std::wstring& wide);
