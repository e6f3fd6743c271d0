/*
 * Reads changelist numbers, depot paths and choices out of item texts by plain searching, and cuts
 * such texts down to forms that can be stored and found again. ExpansionEntry makes an entry that
 * ExpansionPieces later turns into a search string, and FirstVisibleChange yields a text of the
 * kind ChangeTextMatches compares. No state is shared, and trimming removes blanks alone, not
 * tabs.
 */
#include "CPendingItemText.h"

#include <cwctype>

namespace
{
const std::wstring kByUserDefault = L" -  Default";
}

std::wstring CPendingItemText::TrimLeft(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == L' ')
        ++i;
    return text.substr(i);
}

std::wstring CPendingItemText::TrimRight(const std::wstring& text)
{
    size_t n = text.size();
    while (n > 0 && text[n - 1] == L' ')
        --n;
    return text.substr(0, n);
}

int CPendingItemText::ChangeNumber(const std::wstring& text, bool byUser, const Words& words)
{
    // The empty test matters: an empty string starts any text, and each changelist would then read
    // as 0.
    if (!words.defaultText.empty() && StartsWith(text, words.defaultText)) return 0;
    if (byUser && text.size() >= kByUserDefault.size() &&
        text.compare(text.size() - kByUserDefault.size(), kByUserDefault.size(), kByUserDefault) ==
            0)
        return 0;
    size_t at = words.numberPrefix.empty() ? std::wstring::npos : text.find(words.numberPrefix);
    // Without the prefix the search starts at the front. "Change 1234 - bob" with prefix "Change"
    // starts at 6, skips the blank and reads 1234.
    size_t i = at == std::wstring::npos ? 0 : at + words.numberPrefix.size();
    while (i < text.size() && !iswdigit(text[i]))
        ++i;
    if (i >= text.size()) return -1;
    long long number = 0;
    for (; i < text.size() && iswdigit(text[i]); ++i)
    {
        number = number * 10 + (text[i] - L'0');
        // Checked after each digit, so number itself cannot overflow; 2147483648 already gives -1.
        if (number > 0x7fffffff) return -1;
    }
    return int(number);
}

std::wstring CPendingItemText::DepotPath(const std::wstring& text)
{
    std::wstring trimmed = TrimRight(text);
    size_t hash = trimmed.rfind(L'#');
    return hash == std::wstring::npos ? std::wstring() : trimmed.substr(0, hash);
}

bool CPendingItemText::IsFileOf(const std::wstring& text, const std::wstring& depotPath)
{
    size_t hash = text.rfind(L'#');
    return hash != std::wstring::npos && hash == depotPath.size() &&
           text.compare(0, hash, depotPath) == 0;
}

bool CPendingItemText::ChangeTextMatches(const std::wstring& text, const std::wstring& search)
{
    if (search.empty() || !StartsWith(text, search)) return false;
    if (text.size() == search.size() || !iswdigit(search.back())) return true;
    return !iswdigit(text[search.size()]);
}

bool CPendingItemText::IsOtherUserEntry(const std::wstring& rest)
{
    // "12 {mail a@b}" has its first blank at 2 but no " - ", so the at sign alone does not make it
    // another user's.
    size_t blank = rest.find(L' ');
    return blank != std::wstring::npos && blank == rest.find(L" - ") &&
           rest.find(L'@') != std::wstring::npos;
}

void CPendingItemText::ChangeChoices(const std::wstring& text, const Words& words,
                                     std::vector<std::wstring>& head)
{
    if (!words.changeWord.empty() && text.find(words.changeWord) != std::wstring::npos)
    {
        std::wstring rest = TrimLeft(text.substr(words.changeWord.size()));
        if (IsOtherUserEntry(rest)) return;
        // "12 {fix bug}" keeps two blanks where the opening brace stood, and loses the closing
        // brace at its end.
        for (wchar_t& c : rest)
            if (c == L'{') c = L' ';
        while (!rest.empty() && (rest.back() == L' ' || rest.back() == L'}'))
            rest.pop_back();
        head.insert(head.begin(), rest);
    }
    else if (text == words.defaultText)
    {
        // Both inserts go to the front, so the new-changelist choice ends up ahead of the default.
        head.insert(head.begin(), words.defaultText);
        head.insert(head.begin(), words.newChangeText);
    }
}

std::wstring CPendingItemText::ExpansionEntry(const std::wstring& text, const Words& words)
{
    std::wstring entry = TrimLeft(text);
    size_t word = words.changeWord.empty() ? std::wstring::npos : entry.find(words.changeWord);
    if (word == std::wstring::npos) return entry;
    entry = TrimLeft(entry.substr(word + words.changeWord.size()));
    size_t blank = entry.size() > 1 ? entry.find(L' ', 1) : std::wstring::npos;
    return blank == std::wstring::npos ? entry : entry.substr(0, blank);
}

std::vector<std::wstring> CPendingItemText::ExpansionPieces(const std::wstring& saved)
{
    std::vector<std::wstring> pieces;
    size_t comma = saved.find(L',');
    if (comma == std::wstring::npos) return pieces;
    size_t start = comma + 1;
    for (;;)
    {
        size_t next = saved.find(L',', start);
        std::wstring piece = saved.substr(start, next == std::wstring::npos ? next : next - start);
        // "1,12,,34" gives " 12" and " 34"; the blank keeps 12 from matching inside "Change 112".
        if (!piece.empty()) pieces.push_back(L" " + piece);
        if (next == std::wstring::npos) break;
        start = next + 1;
    }
    return pieces;
}

std::wstring CPendingItemText::FirstVisibleChange(const std::wstring& text, bool ownRoot,
                                                  const Words& words)
{
    if (StartsWith(text, words.defaultText)) return text;
    // "Change 12 {fix}" is cut to "Change 12 " with its blank, while "Change 12 - bob@ws" becomes
    // "Change 12", whose final digit ChangeTextMatches guards.
    size_t cut = ownRoot ? text.find(L'{') : text.find(L" - ");
    return cut == std::wstring::npos ? text : text.substr(0, cut);
}

bool CPendingItemText::IsChangeDeletedReply(const std::wstring& line, int number)
{
    // ChangeNumber gives 0 for the default changelist and -1 for no number, and neither names a
    // numbered changelist.
    if (number <= 0) return false;
    return StartsWith(TrimLeft(line), L"Change " + std::to_wstring(number) + L" deleted");
}
