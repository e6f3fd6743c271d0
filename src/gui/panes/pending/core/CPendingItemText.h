// CPendingItemText: the pending tree's rules over its item texts. The
// tree keeps no list of changelists: a changelist's number, a file's
// depot path and the expansion stored between runs are read back from
// the texts the items show. The words the texts are made of (the
// default changelist's text, the word before a changelist's number)
// come from the language module; the caller passes them in.
// Pure functions, any thread.
#pragma once

#include <string>
#include <vector>

class CPendingItemText
{
public:
    // The words of the texts: the default changelist's text, the word
    // before a number ("Change", trailing blanks removed), the word with
    // its blank as it stands in a text ("Change "), and the choice that
    // offers a new changelist.
    struct Words
    {
        std::wstring defaultText;
        std::wstring numberPrefix;
        std::wstring changeWord;
        std::wstring newChangeText;
    };

    // The changelist number a changelist text shows: 0 for the default
    // changelist (the default text at its start, or, shown by user, the
    // ending " -  Default"), else the first number behind the prefix;
    // -1 when the text holds no digit there.
    static int ChangeNumber(const std::wstring& text, bool byUser, const Words& words);

    // A file item's depot path: its text up to the last '#' (trailing
    // blanks removed first); empty when there is no '#'.
    static std::wstring DepotPath(const std::wstring& text);
    // The file text names exactly this depot path: the last '#' stands
    // right behind it.
    static bool IsFileOf(const std::wstring& text, const std::wstring& depotPath);

    // A changelist text is the one a search text stands for: it begins
    // with it, and a number at the search text's end does not go on
    // ("Change 1" is not "Change 12 - ...").
    static bool ChangeTextMatches(const std::wstring& text, const std::wstring& search);

    // Behind the change word: a changelist of another user ("12 - bob@ws",
    // the first blank where the first " - " begins, and an at sign).
    static bool IsOtherUserEntry(const std::wstring& rest);

    // The entry a changelist offers when files are added or moved (empty:
    // none); the default changelist offers itself and the new one
    // (both set).
    static void ChangeChoices(const std::wstring& text, const Words& words,
                              std::vector<std::wstring>& head);

    // The stored expansion: "0" or "1" and ",entry" per expanded own
    // changelist. Entry of one changelist text.
    static std::wstring ExpansionEntry(const std::wstring& text, const Words& words);
    // The pieces of a stored expansion, each with a blank put in front
    // (what a changelist text must contain); none without ",".
    static std::vector<std::wstring> ExpansionPieces(const std::wstring& saved);

    // The remembered first visible changelist: whole for the default,
    // cut before "{" under the own root, before " - " under the other.
    static std::wstring FirstVisibleChange(const std::wstring& text, bool ownRoot,
                                           const Words& words);

    // The server confirms that changelist number is gone: after leading
    // blanks, "Change <number> deleted", whatever the number's width.
    static bool IsChangeDeletedReply(const std::wstring& line, int number);

    static std::wstring TrimLeft(const std::wstring& text);
    static std::wstring TrimRight(const std::wstring& text);
    static bool StartsWith(const std::wstring& text, const std::wstring& prefix)
    {
        return text.compare(0, prefix.size(), prefix) == 0;
    }
};
