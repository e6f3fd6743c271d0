/*
 * Builds one file's revision list from parsed filelog lines and walks it in either direction with
 * a single stored position.
 */
#include "CHistory.h"

bool CHistory::AddRevision(const std::wstring& fileName, int fileCounter, const std::wstring& line,
                           const std::wstring& integration)
{
    if (m_FileName.empty()) m_FileName = fileName;
    auto revision = std::make_unique<CRevision>();
    if (!revision->SetFromLine(fileName, fileCounter, line, integration)) return false;
    // Lines for revisions 3, 2, 1 end up as 1, 2, 3.
    m_Revisions.push_front(std::move(revision));
    return true;
}

void CHistory::Clear()
{
    m_Revisions.clear();
    m_FileName.clear();
    // Clearing the list invalidates an iterator into it, so the position is reset.
    m_Position = m_Revisions.end();
}

CRevision* CHistory::GetFirstRevision()
{
    m_Position = m_Revisions.begin();
    return GetNextRevision();
}

CRevision* CHistory::GetLastRevision()
{
    // An empty list has no last element for std::prev to reach.
    m_Position = m_Revisions.empty() ? m_Revisions.end() : std::prev(m_Revisions.end());
    return GetPrevRevision();
}

CRevision* CHistory::GetNextRevision()
{
    if (m_Position == m_Revisions.end()) return nullptr;
    CRevision* revision = m_Position->get();
    // The position names what the next call returns: after GetFirstRevision on 1, 2, 3 it already
    // stands on 2.
    ++m_Position;
    return revision;
}

CRevision* CHistory::GetPrevRevision()
{
    if (m_Position == m_Revisions.end()) return nullptr;
    CRevision* revision = m_Position->get();
    // Past the head the position is none.
    m_Position = m_Position == m_Revisions.begin() ? m_Revisions.end() : std::prev(m_Position);
    return revision;
}
