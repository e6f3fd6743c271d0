/*
 * Writes a registry key and its subtree to a file as REGEDIT4 text. ExportRegistryKey resolves the
 * root to a store, gathers the keys into an ordered set and appends one block per key, with value
 * lines from FormatRegistryValue. Text is built as UTF-16 units and reaches the file only through
 * WriteAll, which fixes the byte order. The keys are gathered before the file is opened, so a
 * missing key leaves the file untouched.
 */
#include "QxRegistryExport.h"

#include "QxWideText.h"
#include "RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

namespace
{
// The two accepted spellings of a root, compared with exact case. The export writes the long one
// whichever the caller used.
struct Root
{
    const char* shortName;
    const char* longName;
};

// Order of the comparison; only the two program stores exist here.
constexpr Root kRoots[] = {
    {"HKCR", "HKEY_CLASSES_ROOT"},  {"HKCU", "HKEY_CURRENT_USER"},
    {"HKLM", "HKEY_LOCAL_MACHINE"}, {"HKCC", "HKEY_CURRENT_CONFIG"},
    {"HKU", "HKEY_USERS"},          {"HKPD", "HKEY_PERFORMANCE_DATA"},
    {"HKDD", "HKEY_DYN_DATA"},
};

void AppendAscii(std::u16string& out, const char* text)
{
    while (*text)
        out.push_back(static_cast<unsigned char>(*text++));
}

void AppendHex2(std::u16string& out, unsigned value)
{
    static const char digits[] = "0123456789abcdef";
    out.push_back(digits[(value >> 4) & 15]);
    out.push_back(digits[value & 15]);
}

std::u16string Utf16FromUtf8(const std::string& text)
{
    std::u16string out;
    for (wchar_t c : WideFromUtf8(text))
    {
        auto cp = static_cast<uint32_t>(c);
        // A code point above U+FFFF needs two UTF-16 units. U+1F600 less 0x10000 is 0xF600; its
        // upper bits give 0xD83D and its low ten bits 0xDE00.
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
    }
    return out;
}

void AppendQuoted(std::u16string& out, const std::string& text)
{
    out.push_back(u'"');
    for (char16_t c : Utf16FromUtf8(text))
    {
        if (c == u'\\' || c == u'"')
        {
            out.push_back(u'\\');
            out.push_back(c);
        }
        else if (c < 0x20 || c == 0x7F)
        {
            // A tab becomes \09 and the delete character \7f, so a control character cannot break
            // the line.
            out.push_back(u'\\');
            AppendHex2(out, c);
        }
        else
            out.push_back(c);
    }
    out.push_back(u'"');
}

void AppendBytes(std::u16string& out, const std::vector<uint8_t>& data)
{
    for (size_t i = 0; i < data.size(); ++i)
    {
        if (i) out.push_back(u',');
        AppendHex2(out, data[i]);
    }
}

bool LowerEqual(const std::string& a, const std::string& b)
{
    // The size test comes first because std::equal reads as many bytes from b as a holds.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Parents before children, siblings by name: the order of a tree walk.
struct TreeOrder
{
    // Ignores case, so the set treats two spellings of a key as one and keeps the first inserted.
    // Ranking the separator lowest keeps a subtree together: "a", "a\b", "a-b". By plain character
    // codes "a-b" would come between "a" and its child.
    bool operator()(const std::string& a, const std::string& b) const
    {
        const std::string la = Lower(a), lb = Lower(b);
        size_t i = 0;
        while (i < la.size() && i < lb.size() && la[i] == lb[i])
            ++i;
        // One key is the start of the other, or they are equal. Equal keys give false, as std::set
        // requires of its ordering.
        if (i == la.size() || i == lb.size()) return la.size() < lb.size();
        // A separator sorts before any name character.
        const char ca = la[i] == '\\' ? '\0' : la[i];
        const char cb = lb[i] == '\\' ? '\0' : lb[i];
        return ca < cb;
    }
};

bool WriteAll(int fd, const std::u16string& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text)
    {
        // Low byte first whatever the host's byte order, so the mark U+FEFF is stored as FF FE.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left)
    {
        const ssize_t n = write(fd, p, left);
        // An interrupted write is repeated. A short write is no failure either: the loop goes on
        // with the bytes left.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Supplies a number in the byte order the kDword case expects. 1 becomes 01 00 00 00, which that
// case reads from the end as 00000001.
std::vector<uint8_t> LittleEndian(uint32_t n)
{
    return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
            static_cast<uint8_t>(n >> 24)};
}
} // namespace

bool IsSecretRegistryValueName(const std::string& name)
{
    const std::string lower = Lower(name);
    return lower.find("passwd") != std::string::npos || lower.find("ticket") != std::string::npos;
}

std::u16string FormatRegistryValue(const std::string& name, RegistryExportType type,
                                   const std::vector<uint8_t>& data)
{
    std::u16string out;
    AppendQuoted(out, name);
    out.push_back(u'=');
    switch (type)
    {
    case RegistryExportType::kString:
        // The bytes are taken as UTF-8 without a terminator; a trailing zero byte would show up as
        // \00 in the text.
        AppendQuoted(out, std::string(data.begin(), data.end()));
        break;
    case RegistryExportType::kDword:
        AppendAscii(out, "dword:");
        // Runs from the last byte to the first, testing before it decrements, so the unsigned
        // index ends cleanly at 0 and empty data writes no digits. Eight digits need exactly four
        // bytes.
        for (size_t i = data.size(); i-- > 0;)
            AppendHex2(out, data[i]);
        break;
    case RegistryExportType::kBinary:
        AppendAscii(out, "hex:");
        AppendBytes(out, data);
        break;
    default:
    {
        // The type number is written in hex, so kExpandString gives "hex(2):".
        AppendAscii(out, "hex(");
        char number[16];
        std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(type));
        AppendAscii(out, number);
        AppendAscii(out, "):");
        AppendBytes(out, data);
        break;
    }
    }
    return out;
}

bool ExportRegistryKey(const char* keyPath, const char* fileName)
{
    if (!keyPath || !*keyPath || !fileName || !*fileName) return false;
    const char* slash = std::strchr(keyPath, '\\');
    if (!slash) return false;
    const std::string rootName(keyPath, slash);
    // Only the first backslash splits the path: "HKCU\A\B" has the root "HKCU" and the subkey
    // "A\B".
    const std::string subkey(slash + 1);
    const Root* root = nullptr;
    for (const Root& r : kRoots)
        if (rootName == r.longName || rootName == r.shortName)
        {
            root = &r;
            break;
        }
    if (!root) return false;
    std::unique_ptr<platform::RegistryStore> store;
    if (root->longName == std::string("HKEY_CURRENT_USER"))
        store = std::make_unique<platform::RegistryStore>(platform::RegistryStore::kUser);
    else if (root->longName == std::string("HKEY_LOCAL_MACHINE"))
        store = std::make_unique<platform::RegistryStore>(platform::RegistryStore::kMachine);
    else
        return false;

    // The tree: the key, every stored key below it and the keys between.
    std::vector<std::string> stored;
    store->ListKeys(stored);
    std::set<std::string, TreeOrder> tree;
    for (const std::string& key : stored)
    {
        // The separator test keeps out siblings that share a prefix: for the subkey "A\B", "A\B\C"
        // is below it and "A\BC" is not. The size test must come first, as it guards the index.
        const bool below = key.size() > subkey.size() && key[subkey.size()] == '\\' &&
                           LowerEqual(key.substr(0, subkey.size()), subkey);
        if (!below && !LowerEqual(key, subkey)) continue;
        tree.insert(key);
        // Adds the keys between, which the store may not list. For the subkey "A" and the key
        // "A\B\C" the cut at 3 adds "A\B"; the next cut, at 1, is not beyond the subkey and ends
        // the loop.
        for (size_t cut = key.rfind('\\'); cut != std::string::npos && cut > subkey.size();
             cut = key.rfind('\\', cut - 1))
            tree.insert(key.substr(0, cut));
    }
    // Must come before the subkey is inserted, or the set would never be empty and a missing key
    // would export as a bare heading.
    if (tree.empty()) return false;
    tree.insert(subkey);

    bool created = true;
    // O_EXCL reveals whether this call made the file, which decides below between deleting and
    // truncating. A new file is readable and writable by its owner only.
    int fd = open(fileName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
    {
        created = false;
        fd = open(fileName, O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) return false;
    // The seek gives the old length and also places the writes at the end. Only a length of 0 gets
    // the file heading, so repeated exports share one.
    const off_t before = lseek(fd, 0, SEEK_END);
    bool ok = before >= 0;
    if (ok && before == 0)
    {
        std::u16string head(1, u'\xFEFF');
        AppendAscii(head, "REGEDIT4\r\n");
        ok = WriteAll(fd, head);
    }
    for (auto key = tree.begin(); ok && key != tree.end(); ++key)
    {
        // The key keeps its spelling from the store; the part given by
        // the caller is written as the caller spelled it.
        std::u16string text;
        AppendAscii(text, "\r\n[");
        AppendAscii(text, root->longName);
        text.push_back(u'\\');
        text += Utf16FromUtf8(subkey + key->substr(subkey.size()));
        AppendAscii(text, "]\r\n");
        std::vector<std::pair<std::string, platform::RegistryValue>> values;
        store->ListValues(*key, values);
        for (const auto& [name, value] : values)
        {
            // FormatRegistryValue does no filtering of its own, so the name has to be checked
            // before a line is built.
            if (IsSecretRegistryValueName(name)) continue;
            if (value.type == platform::RegistryValue::kNumber)
                text += FormatRegistryValue(name, RegistryExportType::kDword,
                                            LittleEndian(value.number));
            else
                text +=
                    FormatRegistryValue(name, RegistryExportType::kString,
                                        std::vector<uint8_t>(value.text.begin(), value.text.end()));
            AppendAscii(text, "\r\n");
        }
        ok = WriteAll(fd, text);
    }
    // With 100 bytes there before and 40 added, an older file is cut back to 100. If the seek
    // failed, nothing was written and nothing is cut. The truncation's own result is ignored, as
    // the export already returns false.
    if (!ok)
    {
        // Only what this export wrote goes.
        if (created)
            unlink(fileName);
        else if (before >= 0)
            (void)!ftruncate(fd, before);
    }
    close(fd);
    return ok;
}
