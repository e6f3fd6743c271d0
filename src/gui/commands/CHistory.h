// CHistory: the revisions of one file as the history command reads them
// from the filelog output, oldest first (the output lists the newest
// first). The history owns its revisions. The walk calls on an empty
// history, and a next call past the end, answer null.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "CRevision.h"

class CHistory
{
public:
    // The history takes the first file name it is given; false (nothing
    // added) for a line that is no revision.
    bool AddRevision(const std::wstring& fileName, int fileCounter, const std::wstring& line,
                     const std::wstring& integration);
    void Clear();
    std::wstring GetFileName() const { return m_FileName; }
    int GetRevisionCount() const { return int(m_Revisions.size()); }

    CRevision* GetFirstRevision();
    CRevision* GetLastRevision();
    CRevision* GetNextRevision();
    CRevision* GetPrevRevision();

private:
    using List = std::list<std::unique_ptr<CRevision>>;

    List m_Revisions;
    std::wstring m_FileName;
    // The walk position; none is end().
    List::iterator m_Position = m_Revisions.end();
};
