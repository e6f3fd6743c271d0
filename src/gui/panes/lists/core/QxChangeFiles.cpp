/*
 * Reads depot paths and revisions out of a describe text and writes sync arguments. Parse fills
 * the File entries that RollbackArgs turns into targets one revision back; SyncArg needs only a
 * change number and the server level.
 */
#include "QxChangeFiles.h"

#include <cwchar>
#include <cwctype>

namespace QxChangeFiles
{
bool Parse(const std::wstring& text, std::vector<File>& files)
{
    files.clear();
    static const std::wstring kHeading = L"\nAffected files";
    size_t at = text.find(kHeading);
    // A text without the heading is no error: the result is true with an empty list.
    if (at == std::wstring::npos) return true;
    at += kHeading.size();
    for (;;)
    {
        const size_t start = text.find(L"//", at);
        if (start == std::wstring::npos) return true;
        const size_t hash = text.find(L'#', start);
        if (hash == std::wstring::npos) return false;
        File file;
        file.path = text.substr(start, hash - start);
        size_t digit = hash + 1;
        while (digit < text.size() && std::iswdigit(text[digit]))
        {
            file.revision = file.revision * 10 + int(text[digit] - L'0');
            ++digit;
        }
        files.push_back(std::move(file));
        // Going on from the "#" passes over the revision and action to the next "//".
        at = hash;
    }
}

std::vector<std::wstring> RollbackArgs(const std::vector<File>& files)
{
    std::vector<std::wstring> args;
    for (const File& f : files)
        args.push_back(f.revision < 2 ? f.path + L"#none"
                                      : f.path + L"#" + std::to_wstring(f.revision - 1));
    return args;
}

std::wstring SyncArg(int scope, long change, int serverLevel)
{
    const std::wstring n = std::to_wstring(change);
    if (scope == 0) return L"@" + n;
    // Change 120 gives "@120,120" below level 17 and "@=120" from there on.
    return serverLevel < kLevelOwnRevisions ? L"@" + n + L"," + n : L"@=" + n;
}
} // namespace QxChangeFiles
