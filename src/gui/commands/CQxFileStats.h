// CQxFileStats: one file as the server and the workspace see it (depot
// and local path, revisions, types, the open actions of this client and
// of others, locks, resolve state, time, size, digest). Commands fill it
// from a tagged fstat record, an opened line or a local path and hand it
// over in their result lists; whoever takes a list owns its records.
// Not locked: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QxFileHelpers.h"

class StrDict;

class CQxFileStats
{
public:
    // Open and head actions.
    enum : uint8_t
    {
        kActionNone = 0,
        kActionUnknown = 1,
        kActionAdd = 2,
        kActionEdit = 3,
        kActionDelete = 4,
        kActionBranch = 5,
        kActionIntegrate = 6,
        kActionImport = 7,
        kActionNoAction = 8,
    };

    CQxFileStats() { Reset(); }

    void Reset();
    // False when the record has no depot file.
    bool SetFromFstat(StrDict* record);
    // One line of opened output; false when it is not one.
    bool SetFromOpened(const std::wstring& line);
    // A local file the depot does not hold.
    bool CreateLocal(const std::wstring& clientPath, const std::wstring& depotPath);
    // Every member but the action owner.
    void Copy(const CQxFileStats& other);

    static std::wstring GetActionName(int code);
    // The code of a server action text, 0 when it names none.
    static uint8_t ActionCode(const std::wstring& text);

    std::wstring GetHeadType() const { return m_HeadType; }
    std::wstring GetType() const { return m_Type; }
    std::wstring GetDepotDir() const;
    std::wstring GetDepotFilename() const;
    std::wstring GetClientDir() const;
    std::wstring GetClientFilename() const;
    bool IsOpenedExclusiveByMe() const;
    bool IsOpenedExclusiveByOther() const;
    bool IsTextFile() const;
    // What the file-state icon and the local digest read of this record.
    CQxFileFacts GetFileFacts() const;

    void SetDepotPath(const std::wstring& path);
    void SetClientPath(const std::wstring& path) { m_ClientPath = path; }
    void SetHaveRev(int rev);
    void SetHeadType(const std::wstring& type) { m_HeadType = type; }
    void SetType(const std::wstring& type) { m_Type = type; }
    void SetLocked(bool value, bool other);
    void SetOpenAction(uint8_t code, bool other);
    void SetOtherOpenCount(int count);
    void SetOtherUsers(const std::wstring& users);

    // The depot pane's item text.
    std::wstring GetFormattedFilename(bool showType) const;
    // The pending changelist pane's item text.
    std::wstring GetFormattedChangeFile(bool showType, bool showAction) const;
    // "yyyy/mm/dd hh:mm:ss" in local time; empty for a record without
    // time or revisions. A negative time is made positive first.
    std::wstring GetFormattedHeadTime();

    // Local paths keep this host's syntax ('/' separators).
    std::wstring m_DepotPath;
    std::wstring m_ClientPath;
    std::wstring m_OtherUsers; // user@client of each other opener, joined by "/"
    uint8_t m_MyOpenAction;
    uint8_t m_OtherOpenAction;
    uint8_t m_HeadAction;
    std::wstring m_HeadType;
    std::wstring m_Type;
    uint8_t m_Unresolved;
    uint8_t m_Resolved;
    uint8_t m_OtherLock;
    uint8_t m_MyLock;
    uint8_t m_OtherUserInMyClient;
    std::wstring m_ActionOwner;
    std::wstring m_Digest;
    int32_t m_HeadRev;
    int32_t m_HaveRev;
    int32_t m_OtherOpens;
    int32_t m_FileSize;
    int32_t m_HeadChange;
    int32_t m_HeadTime;
    int32_t m_OpenChangeNum;
    uintptr_t m_TreeItem; // the depot tree's item of the file, 0 when none
    bool m_NotInDepot;
};

using CQxFileStatsList = std::vector<std::unique_ptr<CQxFileStats>>;
