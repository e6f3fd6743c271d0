// CQxInstanceRequest: the request a second instance hands to a running
// one, and its 4096-byte record (little-endian):
//   0-3   port offset   } positions of the texts, in UTF-16 units
//   4-7   client offset } counted from byte 20
//   8-11  user offset   }
//   12-15 path offset   }
//   16-19 reply flag: 0 until an instance takes the request, then 1
//   20-   port, client, user, path: UTF-16, each with its zero, one
//         directly after the other
// The record comes from another process, so reading it trusts nothing:
// every offset must lie inside the record, every text must end there,
// and the texts must stand in the order above without overlapping.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CQxInstanceRequest
{
public:
    static constexpr size_t kRecordSize = 4096;
    static constexpr size_t kHeaderSize = 20;
    // Room for the texts, zeros included.
    static constexpr size_t kTextUnits = (kRecordSize - kHeaderSize) / 2;
    static constexpr size_t kReplyFlagAt = 16;

    using Record = std::array<unsigned char, kRecordSize>;

    std::wstring m_Port, m_Client, m_User, m_Path;

    // The record with a zero reply flag. False, with the record
    // untouched, when the four texts do not fit (or one holds a zero).
    bool Pack(Record& record) const;
    // False when the record breaks any rule above; the request then
    // matches nothing.
    bool Unpack(const Record& record);

    static uint32_t GetReplyFlag(const Record& record);
    static void SetReplyFlag(Record& record, uint32_t flag);

    // The receiving instance's test: each text equals its own value in
    // effect, exactly (case counts); an empty port stands for its stored
    // default port.
    bool IsForConnection(const std::wstring& port, const std::wstring& client,
                         const std::wstring& user, const std::wstring& defaultPort) const;
};
