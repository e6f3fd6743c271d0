// CQxRecentConnections: the texts of the recent-connections submenu and
// the connection read back from an item's label. A recent entry is
// "port client user", the port in double quotes when it holds a blank,
// optionally followed by "@" and a depot path the settings store keeps.
#pragma once

#include <array>
#include <string>
#include <vector>

class CQxRecentConnections
{
public:
    static constexpr int kEntries = 10;

    struct Connection
    {
        std::wstring port, client, user;
    };

    // An entry as the menu shows it: the "@" part gone, the blank after
    // the port a tab (so client and user line up on the right).
    static std::wstring MenuText(const std::wstring& entry);
    // The ten entries' menu texts, non-empty ones only, in code-unit
    // order (the order the menu numbers them in).
    static std::vector<std::wstring>
    SortedMenuTexts(const std::array<std::wstring, kEntries>& entries);
    // The label of item k (1-10): "&k " (the digit its mnemonic), "&0 "
    // for the tenth, then the text.
    static std::wstring ItemLabel(int k, const std::wstring& text);
    // The connection an item's label names; false when the label is too
    // short to hold one.
    static bool ParseLabel(const std::wstring& label, Connection& out);
    // The text the recent list stores for a connection.
    static std::wstring EntryText(const std::wstring& port, const std::wstring& client,
                                  const std::wstring& user);
};
