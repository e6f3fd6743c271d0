// CQxFileItemOrder: the order of the tree's file items under the sort
// options (resolve state, open action, extension, name).
//
// A total order, so that any sort over it is well defined: items without
// a file state come first, among themselves by label ignoring case; then
// items whose text is no file text (no "#" after its first character, or
// no "/" before the last "#"), by text ignoring case; then the file
// items, by the options in the order resolve state, action, extension,
// name, and last by the whole text ignoring case.
#pragma once

#include "CQxTreeFileItem.h"

#include <string>

class CQxFileItemOrder
{
public:
    // The option bits of the sort value.
    static constexpr int kByExt = 1;
    static constexpr int kByResolve = 2;
    static constexpr int kByAction = 4;
    static constexpr int kByName = 8;

    // What the comparison reads of one item, made once per item.
    struct Key
    {
        bool hasState = false;
        bool isFileText = false;
        std::wstring label;   // items without a state
        std::wstring text;    // the item text, cut before its last "#"
        std::wstring ext;     // after the last "." of text
        std::wstring name;    // after the last "/" of text
        int resolveClass = 3; // 1 unresolved, 2 resolved, 3 the others
        int action = 0;
    };

    // item may be null (no file state); label is the item's label.
    static Key MakeKey(const CQxTreeFileItem* item, const std::wstring& label, bool showFileType,
                       bool showOpenAction);
    // Below 0, 0 or above 0.
    static int Compare(const Key& a, const Key& b, int options);
    // Ordinal comparison after folding each character to lower case.
    static int CompareNoCase(const std::wstring& a, const std::wstring& b);
};
