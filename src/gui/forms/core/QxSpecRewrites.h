// The rewrites of a form's definition and text before the form is read:
// the server's sequence order, and each option line (a line field with a
// value list) split into one select field per group of alternatives,
// joined back into the line before the form is sent. Pure functions.
#pragma once

#include <string>

namespace QxSpecRewrites
{
// Where ";type:line;" of the next entry at or after start that also has
// ";val:" stands; npos when none.
size_t FindOptionLineField(const std::wstring& definition, size_t start);

// Puts definition and text into the order of the sequence numbers,
// unnumbered fields next and list fields last. False, with both left as
// they were, when a number is larger than the count of entries (largest
// and count then say so).
bool ReorderBySequence(std::wstring& text, std::wstring& definition, int* largest, int* count);

// Splits every option line found in both into its group fields. False,
// with both left as they were, when there is none or the text lacks it.
bool ExpandOptionGroups(std::wstring& text, std::wstring& definition);

// Joins the group fields of text back into the option lines of the
// unexpanded definition. False, with text left as it was, when a line
// cannot be joined.
bool MergeOptionGroups(std::wstring& text, const std::wstring& unexpanded);
} // namespace QxSpecRewrites
