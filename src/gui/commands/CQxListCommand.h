// CQxListCommand: what the object list commands share: a result list of
// records that the receiver takes (the records it leaves go with the
// command), and the run that starts with a fresh argument list.
#pragma once

#include <memory>
#include <vector>

#include "CQxCommand.h"

template <class Record> class CQxListCommand : public CQxCommand
{
public:
    using List = std::vector<std::unique_ptr<Record>>;

    List& GetList() { return m_List; }

protected:
    CQxListCommand(CGuiClient* shared, const wchar_t* name, uint32_t reply) : CQxCommand(shared)
    {
        m_Name = name;
        m_ReplyMsg = reply;
    }

    // Fills a new record with parse; keeps it when that answers true.
    template <class Parse> Record* Take(Parse parse, bool atHead = false)
    {
        auto record = std::make_unique<Record>();
        if (!parse(*record)) return nullptr;
        Record* kept = record.get();
        if (atHead)
            m_List.insert(m_List.begin(), std::move(record));
        else
            m_List.push_back(std::move(record));
        return kept;
    }

    List m_List;
};
