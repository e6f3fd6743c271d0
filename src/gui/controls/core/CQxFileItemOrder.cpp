/*
 * Orders tree items by keys that are computed once and then compared without going back to the
 * item. MakeKey splits the formatted text into path, name and extension and condenses the state
 * into numbers; Compare goes through these from the coarsest group to the full text, with
 * CompareNoCase deciding the string steps.
 */
#include "CQxFileItemOrder.h"

#include <cwctype>

int CQxFileItemOrder::CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        const wint_t ca = std::towlower(static_cast<wint_t>(a[i]));
        const wint_t cb = std::towlower(static_cast<wint_t>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When the common part is equal the shorter string comes first: "a.c" before "a.cpp".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

CQxFileItemOrder::Key CQxFileItemOrder::MakeKey(const CQxTreeFileItem* item,
                                                const std::wstring& label, bool showFileType,
                                                bool showOpenAction)
{
    Key key;
    key.label = label;
    if (!item) return key;
    key.hasState = true;
    key.text = item->GetFormattedChangeFile(showFileType, showOpenAction);
    // "//depot/a/b.c#3" gives the text "//depot/a/b.c", the name "b.c" and the extension "c"; what
    // follows the last "#" must not influence the order.
    const size_t hash = key.text.rfind(L'#');
    if (hash != std::wstring::npos && hash > 0)
    {
        key.text.erase(hash);
        const size_t slash = key.text.rfind(L'/');
        if (slash != std::wstring::npos)
        {
            key.isFileText = true;
            key.name = key.text.substr(slash + 1);
            const size_t dot = key.text.rfind(L'.');
            if (dot != std::wstring::npos) key.ext = key.text.substr(dot + 1);
        }
    }
    // A text with "#" but no "/" was already cut above, so it is fetched again whole.
    if (!key.isFileText) key.text = item->GetFormattedChangeFile(showFileType, showOpenAction);
    key.resolveClass = item->IsUnresolved() ? 1 : item->IsResolved() ? 2 : 3;
    // The own action wins; another client's counts when there is none.
    key.action = item->GetMyOpenAction() ? item->GetMyOpenAction() : item->GetOtherOpenAction();
    return key;
}

int CQxFileItemOrder::Compare(const Key& a, const Key& b, int options)
{
    if (a.hasState != b.hasState) return a.hasState ? 1 : -1;
    if (!a.hasState) return CompareNoCase(a.label, b.label);
    if (a.isFileText != b.isFileText) return a.isFileText ? 1 : -1;
    if (!a.isFileText) return CompareNoCase(a.text, b.text);
    if ((options & kByResolve) && a.resolveClass != b.resolveClass)
        return a.resolveClass < b.resolveClass ? -1 : 1;
    if ((options & kByAction) && a.action != b.action) return a.action < b.action ? -1 : 1;
    if (options & kByExt)
        if (int c = CompareNoCase(a.ext, b.ext)) return c;
    if (options & kByName)
        if (int c = CompareNoCase(a.name, b.name)) return c;
    // Settles what the chosen options left equal, so two file items compare as 0 when their paths
    // differ at most in case.
    return CompareNoCase(a.text, b.text);
}
