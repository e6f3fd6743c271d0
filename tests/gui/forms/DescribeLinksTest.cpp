// The describe window's link scan and selection rules over the texts the
// server writes, without a window.
#include "CQxDescribeLinks.h"
#include "QxResourceIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using L = CQxDescribeLinks;

// The scan gets its separators and headings from the caller. They match the texts below: " -" ends
// the first path in "//depot/a b.c - //ws/a b.c", and "Fixes ..." starts the part whose
// changelists are linked.
L::Keywords Keys()
{
    return {L" -", L"Shelved files ...", L"Fixes ...", L"\tChange ", L::OwnerLabel(L"")};
}

// The links as "kind:text" in text order.
std::vector<std::wstring> Shown(const std::wstring& text, int objectKind = 0, bool diff2 = false,
                                size_t from = 0)
{
    // The kind is written as its number, so the tables also fix the values: 1 is a path, 2 a
    // changelist, 16 a client, 32 a user, 64 a job, 128 a mail address, 129 a web address and 130
    // the diff2 word.
    std::vector<std::wstring> shown;
    for (const L::Link& link : L::Scan(text, from, Keys(), {objectKind, diff2}))
        shown.push_back(std::to_wstring(link.kind) + L":" +
                        text.substr(link.start, link.end - link.start));
    return shown;
}

struct ScanCase
{
    const char* name;
    std::wstring text;
    std::vector<std::wstring> links;
    // This and diff2 come last with defaults so that most rows can leave them out. A row that
    // needs diff2 has to give the kind as well, as the diff2 header row does with 0.
    int objectKind = 0;
    bool diff2 = false;
};

TEST(DescribeLinks, ScanFindsTheNamesOfTheServerText)
{
    const ScanCase cases[] = {
        {"user and client", L"Change 5 by bob@bobws on 2023/11/14", {L"32:bob", L"16:bobws"}},
        {"mail word", L"Ask alice@example.com today", {L"128:alice@example.com"}},
        {"angle brackets", L"From: Alice <alice@example.com>", {L"128:alice@example.com"}},
        {"slash, backslash or colon cancel", L"see a/b@c and x\\y@z and m:n@o here", {}},
        {"two at signs", L"a x@@y b", {}},
        {"blank before the at sign", L"a x @y b", {}},
        {"path with a blank and a revision",
         L"... //depot/my dir/a.c#3 edit\n",
         {L"1://depot/my dir/a.c#3"}},
        {"two paths", L"x //depot/a.c //depot/b.c\n", {L"1://depot/a.c", L"1://depot/b.c"}},
        {"path before the separator",
         L"//depot/a b.c - //ws/a b.c\n",
         {L"1://depot/a b.c", L"1://ws/a b.c"}},
        {"quoted path", L"x \"//depot/a b/c d.txt\" y", {L"1://depot/a b/c d.txt"}},
        {"path with a wildcard ends at a blank", L"-//depot/x/... more", {L"1://depot/x/..."}},
        {"blank after the slashes", L"x // y", {}},
        {"web address", L"see https://example.com/x?y=1 now", {L"129:https://example.com/x?y=1"}},
        {"changelist and a digit", L"\tfixed in Changelist 7, see", {L"2:7"}},
        {"changelist without a digit", L"\tfixed in Changelist x", {}},
        {"owner and user fields",
         L"Owner:\tann\n\nUser:\tbob\n\nModifiedBy:\tcid\n",
         {L"32:ann", L"32:bob", L"32:cid"}},
        {"a user form keeps its own User:",
         L"User:\tbob\n\nEmail:\tbob@host.org\n",
         {L"128:bob@host.org"},
         9},
        {"fixed jobs with their users",
         L"Jobs fixed ...\n\njob1 on 2023/11/14 by alice *open*\n\nAffected files ...\n\n"
         L"... //depot/README.txt#1 add\n",
         {L"64:job1", L"32:alice", L"1://depot/README.txt#1"}},
        {"shelved heading ends the jobs",
         L"Jobs fixed ...\n\njob2\n\nShelved files ...\n\nword\n",
         {L"64:job2"}},
        {"fixes heading links its changelists",
         L"text\n\nFixes ...\n\tChange 12 on 2023/11/14 by bob\n",
         {L"2:12"}},
        {"differences part scans only its header lines",
         L"Differences ...\n\n==== //depot/a.c#2 (text) ====\n\nOwner:\tnobody\n@@ -1 +1 @@\n",
         {L"1://depot/a.c#2"}},
        {"diff2 header",
         L"==== //depot/a.c#1 (text) - //depot/b.c#2 (text) ==== content\n",
         {L"1://depot/a.c#1", L"1://depot/b.c#2", L"130:content"},
         0,
         true},
        {"no links", L"Nothing to see here.\nReally nothing.\n", {}},
        {"empty owner value", L"Owner:\t\n", {}},
        // A unified diff's hunk line: no user or client of no name.
        {"an at sign with nothing before or after",
         L"--- //depot/a.c#1\n@@ -1 +1,2 @@\nx @ y and z@ w\n",
         {L"1://depot/a.c#1"}},
    };
    // The whole list is compared, so a missing link, an extra one or a wrong order all fail the
    // row.
    for (const ScanCase& c : cases)
        EXPECT_EQ(Shown(c.text, c.objectKind, c.diff2), c.links) << c.name;
}

TEST(DescribeLinks, ScanStartsAtTheLineOfItsStart)
{
    const std::wstring text = L"# User:\tskipped\n# bob@ws\nUser:\tann\n";
    // The start lies two characters into "User:", yet the name is found, because the scan goes
    // back to the beginning of that line. The two lines before it also hold a field and an '@'
    // word, and neither may show up.
    EXPECT_EQ(Shown(text, 0, false, text.find(L"User:\tann") + 2),
              std::vector<std::wstring>{L"32:ann"});
}

TEST(DescribeLinks, FindLinkAndClickCommands)
{
    const std::wstring text = L"Change 5 by bob@bobws";
    const auto links = L::Scan(text, 0, Keys(), {});
    ASSERT_EQ(links.size(), 2u);
    // Both ends must match exactly. The second link covers 16 to 21, "bobws", and is found as
    // index 1; asking for 16 to 22 gives -1.
    EXPECT_EQ(L::FindLink(links, links[1].start, links[1].end), 1);
    EXPECT_EQ(L::FindLink(links, links[1].start, links[1].end + 1), -1);
    EXPECT_EQ(L::ClickCommand(L::kUser), uint32_t(ID_DESCRIBE_USER));
    EXPECT_EQ(L::ClickCommand(L::kClient), uint32_t(ID_DESCRIBE_CLIENT));
    // A path has no single command of its own for a click, which 0 stands for.
    EXPECT_EQ(L::ClickCommand(L::kPath), 0u);
}

struct ClassCase
{
    const char* name;
    std::wstring text;
    // The kind of link the selection lies on, or kNone for plain text, where the class comes from
    // the characters alone.
    uint8_t link;
    bool oneLine;
    // False takes the file history command away, even from a path link, while the file information
    // command stays.
    bool history;
    // Only the commands listed are checked; one that appears in neither list is left open by that
    // row.
    std::vector<uint32_t> enabled, disabled;
};

TEST(DescribeLinks, SelectionClassesEnableTheirCommands)
{
    // The link outranks the text: a bare word such as "main" may be a branch, label, client, user
    // or job, but "bob" on a user link does not offer the branch command. Blanks around a word are
    // ignored, while a blank inside it, or a second line, leaves no word to describe.
    const ClassCase cases[] = {
        {"number",
         L"123",
         L::kNone,
         true,
         true,
         {ID_DESCRIBE_CHANGE, ID_DESCRIBE_TRACKER},
         {ID_DESCRIBE_BRANCH, ID_DESCRIBE_USER}},
        {"plain word",
         L" main ",
         L::kNone,
         true,
         true,
         {ID_DESCRIBE_BRANCH, ID_DESCRIBE_LABEL, ID_DESCRIBE_CLIENT, ID_DESCRIBE_USER,
          ID_DESCRIBE_JOB},
         {ID_DESCRIBE_CHANGE, ID_DESCRIBE_TRACKER, ID_HELP_SEND_MAIL}},
        {"two words", L"a b", L::kNone, true, true, {}, {ID_DESCRIBE_USER, ID_DESCRIBE_CHANGE}},
        {"two lines", L"ab", L::kNone, false, true, {}, {ID_DESCRIBE_USER}},
        {"user at client",
         L"bob@ws",
         L::kNone,
         true,
         true,
         {ID_DESCRIBE_USER, ID_DESCRIBE_CLIENT},
         {ID_HELP_SEND_MAIL}},
        {"mail", L"bob@ws.org", L::kNone, true, true, {ID_HELP_SEND_MAIL}, {ID_DESCRIBE_USER}},
        {"path without revision",
         L"//depot/a.c",
         L::kNone,
         true,
         true,
         {ID_STATUS_FIND_IN_DEPOT, ID_FILE_HISTORY, ID_DEPOT_FILE_INFO, ID_FILE_REVISION_GRAPH},
         {ID_FILE_DIFF_HAVE, ID_DESCRIBE_VIEW_WITH}},
        {"path with revision",
         L"//depot/a.c#3",
         L::kPath,
         true,
         true,
         {ID_FILE_DIFF_HAVE, ID_DESCRIBE_DIFF_PREVIOUS, ID_DESCRIBE_VIEW_WITH, ID_FILE_SYNC_CUSTOM,
          ID_FILE_HISTORY},
         {}},
        {"history mode",
         L"//depot/a.c",
         L::kPath,
         true,
         false,
         {ID_DEPOT_FILE_INFO},
         {ID_FILE_HISTORY}},
        {"wildcard path",
         L"//depot/...",
         L::kNone,
         true,
         true,
         {ID_STATUS_FIND_IN_DEPOT},
         {ID_DEPOT_FILE_INFO, ID_FILE_HISTORY}},
        {"two paths", L"//depot/a //depot/b", L::kNone, true, true, {}, {ID_STATUS_FIND_IN_DEPOT}},
        {"user link", L"bob", L::kUser, true, true, {ID_DESCRIBE_USER}, {ID_DESCRIBE_BRANCH}},
        {"diff2 link",
         L"content",
         L::kDiff2,
         true,
         true,
         {ID_DESCRIBE_DIFF2_HEADER},
         {ID_DESCRIBE_USER}},
        {"empty", L"  ", L::kNone, true, true, {}, {ID_DESCRIBE_USER, ID_STATUS_FIND_IN_DEPOT}},
    };
    for (const ClassCase& c : cases)
    {
        // The result is a set of bits, one group of commands to a bit pattern. A command counts as
        // enabled when its group shares a bit with the result, so commands of one group are
        // switched together.
        const uint32_t groups = L::ClassifySelection(c.text, c.link, c.oneLine, c.history);
        for (uint32_t id : c.enabled)
            EXPECT_TRUE(groups & L::GroupOf(id)) << c.name << " " << id;
        for (uint32_t id : c.disabled)
            EXPECT_FALSE(groups & L::GroupOf(id)) << c.name << " " << id;
    }
}
} // namespace
