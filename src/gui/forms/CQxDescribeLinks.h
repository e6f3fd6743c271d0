// CQxDescribeLinks: the describe window's link scan and selection rules,
// free of any window. The scan walks a server text once from a start
// line and finds the names of server objects in it (depot paths,
// changelists, clients, users, jobs, mail and web addresses, a diff2
// header's "content"); the classification maps a selection to the
// command groups it enables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CQxDescribeLinks
{
public:
    enum Kind : uint8_t
    {
        kNone = 0,
        kPath = 1,
        kChange = 2,
        kClient = 16,
        kUser = 32,
        kJob = 64,
        kMail = 128,
        kAddress = 129,
        kDiff2 = 130,
    };
    struct Link
    {
        uint32_t start = 0, end = 0;
        uint8_t kind = kNone;
        bool operator==(const Link&) const = default;
    };
    // The texts the scan keys on: the path separator (begins with a
    // blank), the shelved-files heading, the fixes heading and the text
    // before a fix's changelist number, the owner field's label.
    struct Keywords
    {
        std::wstring separator, shelvedHeading, fixesHeading, fixChange, ownerLabel;
    };
    struct Options
    {
        int objectKind = 0; // 9: a user form, whose own User: is no link
        bool diff2Output = false;
    };
    // The owner label from a job form's user field name (empty: "Owner").
    static std::wstring OwnerLabel(const std::wstring& ownerFieldName);

    // The links of text from the line that holds from, in text order.
    static std::vector<Link> Scan(const std::wstring& text, size_t from, const Keywords& keywords,
                                  const Options& options);
    // The entry whose range is [start, end); -1 when none.
    static int FindLink(const std::vector<Link>& links, uint32_t start, uint32_t end);
    // The command a left click on a link of this kind runs; 0 when none.
    static uint32_t ClickCommand(uint8_t kind);

    // The command groups, one bit each.
    enum Group : uint32_t
    {
        kGroupPath = 1u << 0,
        kGroupHistory = 1u << 1,
        kGroupRevision = 1u << 2,
        kGroupWholeFile = 1u << 3,
        kGroupChange = 1u << 4,
        kGroupBranchLabel = 1u << 5,
        kGroupClient = 1u << 6,
        kGroupUser = 1u << 7,
        kGroupJob = 1u << 8,
        kGroupMail = 1u << 9,
        kGroupAddress = 1u << 10,
        kGroupTracker = 1u << 11,
        kGroupDiff2 = 1u << 12,
    };
    // The groups the selection enables: its text, the kind of the link
    // whose range it is (kNone when none), whether it lies on one line.
    static uint32_t ClassifySelection(const std::wstring& selected, uint8_t linkKind, bool oneLine,
                                      bool historyAllowed);
    // The group a command belongs to; 0 for a command of no group.
    static uint32_t GroupOf(uint32_t command);
};
