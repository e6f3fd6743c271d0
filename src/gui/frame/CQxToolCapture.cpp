/*
 * Cuts each read of a tool's output into lines inside one fixed buffer. Commit joins the new bytes
 * to the m_Kept bytes left from the pass before, sets a closing prompt aside, emits the text
 * before each break and moves the unfinished rest to the front, where WriteArea continues. Finish
 * empties the buffer at the end.
 */
#include "CQxToolCapture.h"

#include <cstring>

namespace
{
bool IsBreak(char c)
{
    return c == '\r' || c == '\n';
}
} // namespace

void CQxToolCapture::Commit(size_t count, std::vector<std::string>& lines)
{
    if (count > Room()) count = Room();
    if (!m_Prompt.empty())
    {
        lines.push_back(m_Prompt);
        m_Prompt.clear();
    }
    // A lone line break waits for the next read, since it may be the start of a prompt.
    if (m_Kept == 0 && count == 2 && m_Buffer[0] == '\r' && m_Buffer[1] == '\n')
    {
        m_Kept = 2;
        return;
    }
    size_t size = m_Kept + count;

    if (size && m_Buffer[size - 1] == '>')
    {
        // With "ok\r\nC:\>" the last break is at 2 and the colon at 5, so six bytes become the
        // prompt and "ok" stays kept.
        for (size_t j = size - 1; j-- > 0;)
        {
            if (m_Buffer[j] != '\r' || m_Buffer[j + 1] != '\n') continue;
            if (j + 3 < size && m_Buffer[j + 3] == ':')
            {
                m_Prompt.assign(m_Buffer + j, size - j);
                size = j;
            }
            break;
        }
        if (size == 0)
        {
            m_Kept = 0;
            return;
        }
    }

    size_t start = 0;
    bool anyBreak = false;
    for (size_t i = 0; i < size;)
    {
        if (!IsBreak(m_Buffer[i]))
        {
            ++i;
            continue;
        }
        anyBreak = true;
        lines.emplace_back(m_Buffer + start, i - start);
        ++i;
        while (i < size && static_cast<unsigned char>(m_Buffer[i]) < ' ' && m_Buffer[i] != '\t')
            ++i;
        start = i;
    }
    const size_t rest = size - start;
    if (!anyBreak && rest > kLongLine)
    {
        lines.emplace_back(m_Buffer, rest);
        m_Kept = 0;
        return;
    }
    std::memmove(m_Buffer, m_Buffer + start, rest);
    m_Kept = rest;
}

void CQxToolCapture::Finish(std::vector<std::string>& lines)
{
    if (m_Kept) lines.emplace_back(m_Buffer, m_Kept);
    m_Kept = 0;
    m_Prompt.clear();
}
