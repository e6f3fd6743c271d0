/*
 * Turns a request of four texts into the fixed-size record and back. Pack converts wide text to
 * UTF-16, notes where each text starts and writes bytes only when everything fits. Unpack follows
 * the offsets in the same order, checks each one before reading there and assigns the members at
 * the very end. The reply flag is read and written directly in a record, apart from both.
 */
#include "CQxInstanceRequest.h"

#include <vector>

#include "CQxInstanceMessages.h"

namespace
{
uint32_t GetU32(const CQxInstanceRequest::Record& r, size_t at)
{
    return QxInstanceMessages::GetU32(r.data() + at);
}

void PutU32(CQxInstanceRequest::Record& r, size_t at, uint32_t v)
{
    QxInstanceMessages::PutU32(r.data() + at, v);
}

// Code points UTF-16 cannot hold (lone surrogates, beyond U+10FFFF)
// become U+FFFD.
void AppendUtf16(std::vector<char16_t>& out, const std::wstring& text)
{
    for (wchar_t wc : text)
    {
        uint32_t c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c >= 0x10000)
        {
            // Splits the 20 bits left above 0x10000: U+1F600 leaves 0xF600, whose upper part 0x3D
            // gives 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
    }
    out.push_back(0);
}

char16_t UnitAt(const CQxInstanceRequest::Record& r, size_t unit)
{
    // Units count from the end of the header, so unit 5 is at bytes 30 and 31. The caller must
    // keep unit below kTextUnits.
    size_t at = CQxInstanceRequest::kHeaderSize + 2 * unit;
    return static_cast<char16_t>(r[at] | r[at + 1] << 8);
}

// The text from unit `begin` to the unit before `end` (its zero).
std::wstring TextAt(const CQxInstanceRequest::Record& r, size_t begin, size_t end)
{
    std::wstring out;
    for (size_t i = begin; i < end; ++i)
    {
        uint32_t c = UnitAt(r, i);
        // A high surrogate counts only with a low one before end; otherwise it becomes U+FFFD and
        // the next unit is read on its own.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < end)
        {
            uint32_t low = UnitAt(r, i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                out.push_back(
                    static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00)));
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c));
    }
    return out;
}
} // namespace

bool CQxInstanceRequest::Pack(Record& record) const
{
    const std::wstring* texts[] = {&m_Port, &m_Client, &m_User, &m_Path};
    std::vector<char16_t> units;
    uint32_t offsets[4];
    for (int i = 0; i < 4; ++i)
    {
        // A zero inside a text would end it early when it is read back.
        if (texts[i]->find(L'\0') != std::wstring::npos) return false;
        // With port "1666" the client starts at unit 5, after four digits and the zero.
        offsets[i] = static_cast<uint32_t>(units.size());
        AppendUtf16(units, *texts[i]);
        if (units.size() > kTextUnits) return false;
    }
    record.fill(0);
    for (int i = 0; i < 4; ++i)
        PutU32(record, 4 * i, offsets[i]);
    for (size_t i = 0; i < units.size(); ++i)
    {
        record[kHeaderSize + 2 * i] = static_cast<unsigned char>(units[i]);
        record[kHeaderSize + 2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
    }
    return true;
}

bool CQxInstanceRequest::Unpack(const Record& record)
{
    std::wstring* texts[] = {&m_Port, &m_Client, &m_User, &m_Path};
    std::wstring found[4];
    size_t next = 0; // the first unit the next text may start at
    for (int i = 0; i < 4; ++i)
    {
        uint32_t begin = GetU32(record, 4 * i);
        // Refusing a begin before next rules out overlap and a changed order; a gap is accepted.
        // The upper bound must be tested before UnitAt, which does not check its index.
        if (begin < next || begin >= kTextUnits) return false;
        size_t end = begin;
        while (end < kTextUnits && UnitAt(record, end) != 0)
            ++end;
        if (end == kTextUnits) return false; // no zero before the end of the record
        found[i] = TextAt(record, begin, end);
        next = end + 1;
    }
    // All four texts have passed by now, so a refused record leaves the members as they were.
    for (int i = 0; i < 4; ++i)
        *texts[i] = std::move(found[i]);
    return true;
}

uint32_t CQxInstanceRequest::GetReplyFlag(const Record& record)
{
    return GetU32(record, kReplyFlagAt);
}

void CQxInstanceRequest::SetReplyFlag(Record& record, uint32_t flag)
{
    PutU32(record, kReplyFlagAt, flag);
}

bool CQxInstanceRequest::IsForConnection(const std::wstring& port, const std::wstring& client,
                                         const std::wstring& user,
                                         const std::wstring& defaultPort) const
{
    // Only the port has a default; an empty client or user matches just an empty one.
    const std::wstring& asked = m_Port.empty() ? defaultPort : m_Port;
    return asked == port && m_Client == client && m_User == user;
}
