/*
 * Turns the server's file-type text and file facts into values the panes can use.
 * ParseFileTypeText finds the " <" suffix, settles the base type, then hands the text to one of
 * two readers: ReadModifiers when a "+" lies inside the brackets, ReadOldStyle otherwise.
 * GetFileStateFlags builds one flag word from type, locks, open actions and revisions.
 * CompareFileNames orders names through CompareNoCase, and no function keeps state between calls.
 */
#include "QxFileHelpers.h"

#include <cwctype>

#include "QxAppServices.h"

namespace
{
bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

// The client library's file-type words (its FileSysType values).
enum : unsigned
{
    kLocalText = 1,
    kLocalBinary = 2,
    kLocalSymlink = 6,
    kLocalResource = 7,
    kLocalUnicode = 12,
    kLocalUtf16 = 14,
    kLocalApple = 513,
};

// Folds and compares one character at a time and stops at the first difference. When one text is
// the start of the other the shorter comes first, so "abc" sorts before "ABCD".
int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        wint_t x = std::towlower(wint_t(a[i])), y = std::towlower(wint_t(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::wstring WithoutQuotesAndDashes(const std::wstring& name)
{
    std::wstring out;
    out.reserve(name.size());
    for (wchar_t c : name)
        if (c != L'\'' && c != L'-') out += c;
    return out;
}

// The modifiers after "+", up to ">" or the end of the text.
void ReadModifiers(const std::wstring& text, size_t from, CQxFileTypeParts& parts)
{
    for (size_t i = from; i < text.size() && text[i] != L'>'; ++i)
    {
        switch (text[i])
        {
        case L'C':
            parts.storage = 1;
            break;
        case L'D':
            parts.storage = 2;
            break;
        case L'F':
            parts.storage = 3;
            break;
        case L'k':
            parts.keywords = 1;
            break;
        case L'o':
            // The old form of keywords is still a form of keywords, so both fields are set and a
            // caller may test keywords alone.
            parts.oldKeywords = parts.keywords = 1;
            break;
        case L'w':
            parts.writable = 1;
            break;
        case L'x':
            parts.executable = 1;
            break;
        case L'm':
            parts.modTime = 1;
            break;
        case L'l':
            parts.exclusive = 1;
            break;
        case L'S':
        {
            parts.headOnly = 1;
            long long kept = 0;
            bool digits = false;
            while (i + 1 < text.size() && text[i + 1] >= L'0' && text[i + 1] <= L'9')
            {
                digits = true;
                if (kept < 1000000000) kept = kept * 10 + (text[i + 1] - L'0');
                // The digits are consumed here; left to the outer loop, they would count as
                // unknown modifiers.
                ++i;
            }
            // "S" without digits, or "S0", means one revision. "S16" builds 1, then 1 * 10 + 6 =
            // 16.
            parts.keptRevs = !digits || kept < 1 ? 1 : int(kept);
            break;
        }
        // An unknown letter is only noted; the letters after it are still read.
        default:
            parts.unknownModifier = 1;
            break;
        }
    }
}

// The old single-word type names.
void ReadOldStyle(const std::wstring& text, CQxFileTypeParts& parts)
{
    struct Name
    {
        const wchar_t* name;
        int base, storage; // -1: unchanged
        bool x, k, w, s;
    };
    // Each name carries its space and both brackets, so only a complete type matches and at most
    // one row fits a single suffix. " <cxtext>" gives base 0, storage 2 and executable.
    static const Name kNames[] = {
        {L" <xtext>", 0, -1, true, false, false, false},
        {L" <ktext>", 0, -1, false, true, false, false},
        {L" <kxtext>", 0, -1, true, true, false, false},
        {L" <xbinary>", 1, -1, true, false, false, false},
        {L" <ctext>", 0, 1, false, false, false, false},
        {L" <cxtext>", 0, 2, true, false, false, false},
        {L" <ltext>", 0, 3, false, false, false, false},
        {L" <lxtext>", 0, -1, true, false, false, true},
        {L" <ubinary>", 1, 3, false, false, false, false},
        {L" <tempobj>", 1, -1, false, false, true, true},
        {L" <xtempobj>", 1, -1, true, false, true, true},
        {L" <tempxobj>", 1, -1, true, false, true, true},
        {L" <xunicode>", 5, -1, true, false, false, false},
    };
    for (const Name& n : kNames)
    {
        if (!Contains(text, n.name)) continue;
        parts.base = n.base;
        if (n.storage >= 0) parts.storage = n.storage;
        if (n.x) parts.executable = 1;
        if (n.k) parts.keywords = 1;
        if (n.w) parts.writable = 1;
        if (n.s) parts.headOnly = 1;
        return;
    }
}

// Sorts an open action into one of three groups and returns the caller's bit for it, so the same
// grouping serves both my actions and those of others. No action, or an unlisted one, adds no bit.
int ActionBits(int action, int add, int edit, int remove)
{
    switch (action)
    {
    case kFileActionAdd:
    case kFileActionBranch:
    case kFileActionImport:
        return add;
    case kFileActionEdit:
    case kFileActionIntegrate:
        return edit;
    case kFileActionDelete:
        return remove;
    default:
        return 0;
    }
}
} // namespace

void ParseFileTypeText(const std::wstring& text, CQxFileTypeParts& parts)
{
    // Cleared ahead of the early return, so it is reset even for a row without a type. The other
    // modifier fields are not cleared, so a caller that reuses the struct must reset them itself.
    parts.headOnly = 0;
    size_t open = text.find(L" <");
    if (open == std::wstring::npos)
    {
        parts.base = -1;
        parts.storage = -1;
        parts.unknownModifier = 0;
        return;
    }
    // The index in this table is the base number, so the order must match CQxFileTypeParts::base.
    // The names have no closing bracket, which lets " <text" match both " <text>" and " <text+x>".
    // An old name such as " <xtext>" matches nothing here and gets its base from ReadOldStyle.
    static const wchar_t* const kBases[] = {L" <text",  L" <binary",  L" <symlink", L" <resource",
                                            L" <apple", L" <unicode", L" <utf16"};
    for (int i = 0; i < int(sizeof kBases / sizeof kBases[0]); ++i)
        if (Contains(text, kBases[i]))
        {
            parts.base = i;
            break;
        }
    parts.storage = 0;
    parts.unknownModifier = 0;
    // The "+" must belong to this type, before its ">".
    size_t plus = text.find(L'+', open);
    // " <text+kS3>" goes to ReadModifiers and yields keywords, headOnly and keptRevs 3. In "
    // <text> a+b" the "+" comes after the ">" and is no modifier.
    size_t close = text.find(L'>', open);
    if (plus != std::wstring::npos && (close == std::wstring::npos || plus < close))
        ReadModifiers(text, plus + 1, parts);
    else
        ReadOldStyle(text, parts);
}

int GetFileStateFlags(const CQxFileFacts& file, int form)
{
    bool depot = form == kFileFormDepot;
    int flags;
    // This flag takes the place of the text or binary bit: with have 5, head 4 and no action of
    // mine, neither of those is set.
    if (depot && file.haveRev > file.headRev && file.myAction == kFileActionNone)
        flags = kFileStateNewerThanHead;
    else if (Contains(file.headType, L"text") || Contains(file.headType, L"symlink"))
        flags = kFileStateText;
    else
        flags = kFileStateBinary;

    // At most one lock bit is set, and my own lock wins over another user's.
    if (file.myLock || file.openedExclusiveByMe)
        flags |= kFileStateMyLock;
    else if (file.otherLock || file.openedExclusiveByOther)
        flags |= kFileStateOtherLock;

    flags |= ActionBits(file.myAction, kFileStateMyAdd, kFileStateMyEdit, kFileStateMyDelete);
    flags |= ActionBits(file.otherAction, kFileStateOtherAdd, kFileStateOtherEdit,
                        kFileStateOtherDelete);

    if (!depot)
    {
        if (file.unresolved) flags |= kFileStateOutOfDate;
    }
    else if (file.haveRev != 0)
        flags |= file.haveRev >= file.headRev || file.myAction == kFileActionAdd
                     ? kFileStateHaveHead
                     : kFileStateOutOfDate;
    return flags;
}

unsigned LocalFileTypeOf(const CQxFileFacts& file)
{
    const std::wstring& type = file.headType;
    // The caller's isTextFile picks the group; the type name only refines the choice within it.
    if (file.isTextFile)
        return Contains(type, L"unicode") ? kLocalUnicode
               : Contains(type, L"utf16") ? kLocalUtf16
                                          : kLocalText;
    return Contains(type, L"apple")      ? kLocalApple
           : Contains(type, L"resource") ? kLocalResource
           : Contains(type, L"symlink")  ? kLocalSymlink
                                         : kLocalBinary;
}

int CompareFileNames(const std::wstring& a, const std::wstring& b, bool byExtension)
{
    if (byExtension)
    {
        int byExt = CompareNoCase(GetFileExtension(a), GetFileExtension(b));
        return byExt != 0 ? byExt : CompareNoCase(a, b);
    }
    // Names that differ only in case, quotes or dashes compare as 0: "it's-a.c" equals "itsa.c". A
    // caller that must tell them apart has to break the tie itself.
    return CompareNoCase(WithoutQuotesAndDashes(a), WithoutQuotesAndDashes(b));
}
