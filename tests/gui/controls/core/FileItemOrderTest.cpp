// The order of the tree's file items: a total order over any mix of
// items, and the option rules on file items.
#include "CQxFileItemOrder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// Answers from plain fields, so a test sets up a file state by assignment. GetFormattedChangeFile
// ignores both flags, so what a key is built from depends on the text field alone.
struct FakeFile : CQxTreeFileItem
{
    std::wstring text;
    bool unresolved = false, resolved = false;
    int mine = 0, other = 0;
    bool IsUnresolved() const override { return unresolved; }
    bool IsResolved() const override { return resolved; }
    int GetMyOpenAction() const override { return mine; }
    int GetOtherOpenAction() const override { return other; }
    std::wstring GetFormattedChangeFile(bool, bool) const override { return text; }
};

// Cuts a comparison result down to -1, 0 or 1 (-7 gives 0 - 1 = -1), so that two results can be
// tested for equality even when their sizes differ.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Builds a key the way an item with file state gets one: a non-null item and an empty label. Items
// without state pass nullptr and a label instead.
CQxFileItemOrder::Key KeyOf(const FakeFile& f)
{
    return CQxFileItemOrder::MakeKey(&f, L"", true, true);
}

TEST(FileItemOrder, IsATotalOrderOverRandomItems)
{
    // The fixed seed gives the same 60 items on each run, so the indices printed by a failure can
    // be looked up again.
    std::mt19937 rng(26);
    // Covers the shapes the key has to cope with: no slash, no revision mark, the mark in front, a
    // dot in a folder name, an empty text, and the first text repeated at the end so that equal
    // keys occur.
    const std::vector<std::wstring> texts{L"//depot/a/b.c#3 <edit>",
                                          L"//depot/a/B.C#1",
                                          L"//depot/z/a.h#2",
                                          L"//depot/a.h#1 <add>",
                                          L"//depot/x/y#4",
                                          L"no slash#2",
                                          L"#1 //depot/lead",
                                          L"//depot/noversion",
                                          L"A.c#1",
                                          L"//depot/x.y/z#1",
                                          L"",
                                          L"//depot/a/b.c#3 <edit>"};
    const std::vector<std::wstring> labels{L"Alpha", L"beta", L"ALPHA", L"gamma", L""};
    std::vector<FakeFile> files(60);
    std::vector<CQxFileItemOrder::Key> keys;
    for (FakeFile& f : files)
    {
        f.text = texts[rng() % texts.size()];
        // The two flags are drawn independently, so an item can be both unresolved and resolved;
        // the order has to hold for that mix too.
        f.unresolved = rng() % 3 == 0;
        f.resolved = rng() % 3 == 0;
        f.mine = static_cast<int>(rng() % 3);
        f.other = static_cast<int>(rng() % 3);
        // One in four items has no file state.
        keys.push_back(rng() % 4 == 0 ? CQxFileItemOrder::MakeKey(
                                            nullptr, labels[rng() % labels.size()], true, true)
                                      : KeyOf(f));
    }
    // The values 0 to 15 are all the combinations of four option bits.
    for (int options = 0; options < 16; ++options)
    {
        SCOPED_TRACE(options);
        for (size_t i = 0; i < keys.size(); ++i)
        {
            EXPECT_EQ(CQxFileItemOrder::Compare(keys[i], keys[i], options), 0);
            for (size_t j = 0; j < keys.size(); ++j)
            {
                const int ij = Sign(CQxFileItemOrder::Compare(keys[i], keys[j], options));
                // Swapping the arguments must flip the sign, and 0 must stay 0. The assertion ends
                // the test at the first bad pair instead of reporting thousands.
                ASSERT_EQ(ij, -Sign(CQxFileItemOrder::Compare(keys[j], keys[i], options)))
                    << i << " " << j;
                for (size_t k = 0; k < keys.size(); ++k)
                {
                    const int jk = Sign(CQxFileItemOrder::Compare(keys[j], keys[k], options));
                    const int ik = Sign(CQxFileItemOrder::Compare(keys[i], keys[k], options));
                    if (ij <= 0 && jk <= 0)
                    {
                        ASSERT_LE(ik, 0) << i << " " << j << " " << k;
                    }
                    // Stricter than the check above, which would accept -1 here: two equal pairs
                    // must make the outer pair equal as well.
                    if (ij == 0 && jk == 0)
                    {
                        ASSERT_EQ(ik, 0);
                    }
                }
            }
        }
    }
}

TEST(FileItemOrder, ResolveStateBeforeNameWithOptions2And8)
{
    FakeFile unresolved, resolved, plain;
    unresolved.text = L"//depot/z/zz.c#1";
    unresolved.unresolved = true;
    resolved.text = L"//depot/m/mm.c#1";
    resolved.resolved = true;
    plain.text = L"//depot/a/aa.c#1";
    const int options = CQxFileItemOrder::kByResolve | CQxFileItemOrder::kByName;
    // The names run against the expected order (zz, mm, aa), so these results can come only from
    // the resolve state.
    EXPECT_LT(CQxFileItemOrder::Compare(KeyOf(unresolved), KeyOf(resolved), options), 0);
    EXPECT_LT(CQxFileItemOrder::Compare(KeyOf(resolved), KeyOf(plain), options), 0);
    EXPECT_LT(CQxFileItemOrder::Compare(KeyOf(unresolved), KeyOf(plain), options), 0);
    // Without the option the names decide.
    EXPECT_GT(CQxFileItemOrder::Compare(KeyOf(unresolved), KeyOf(plain), CQxFileItemOrder::kByName),
              0);
}

TEST(FileItemOrder, OptionRules)
{
    FakeFile bc, ah, edit, add, other;
    bc.text = L"//depot/f/b.c#2 <edit>";
    ah.text = L"//depot/f/a.h#1 <edit>";
    // By extension c comes before h. Without options b.c and a.h share a folder, so the names put
    // a.h first.
    EXPECT_LT(CQxFileItemOrder::Compare(KeyOf(bc), KeyOf(ah), CQxFileItemOrder::kByExt), 0);
    EXPECT_GT(CQxFileItemOrder::Compare(KeyOf(bc), KeyOf(ah), 0), 0);

    // Name before folder: y/a.c before x/b.c only with option 8.
    FakeFile xb, ya;
    xb.text = L"//depot/x/b.c#1";
    ya.text = L"//depot/y/a.c#1";
    EXPECT_GT(CQxFileItemOrder::Compare(KeyOf(xb), KeyOf(ya), CQxFileItemOrder::kByName), 0);
    EXPECT_LT(CQxFileItemOrder::Compare(KeyOf(xb), KeyOf(ya), 0), 0);

    // The action: this client's code, else the other clients'.
    edit.text = L"//depot/z.c#1";
    edit.mine = 1;
    add.text = L"//depot/a.c#1";
    // A zero code of one's own falls back to the other clients' code, so 1 is compared with 2 and
    // the edit comes first. Compared as it stands, 0 would put this item in front, as its name
    // would.
    add.mine = 0;
    add.other = 2;
    EXPECT_LT(CQxFileItemOrder::Compare(KeyOf(edit), KeyOf(add), CQxFileItemOrder::kByAction), 0);

    // Case does not count; the revision is cut off.
    other.text = L"//DEPOT/F/B.C#9 <edit>";
    EXPECT_EQ(CQxFileItemOrder::Compare(KeyOf(bc), KeyOf(other), 15), 0);
}

TEST(FileItemOrder, ItemsWithoutStateFirstByLabel)
{
    FakeFile f;
    f.text = L"//depot/a#1";
    const auto folderB = CQxFileItemOrder::MakeKey(nullptr, L"b", true, true);
    const auto folderA = CQxFileItemOrder::MakeKey(nullptr, L"A", true, true);
    // With all four options set, an item without state still comes before a file, whichever side
    // it is passed on.
    EXPECT_LT(CQxFileItemOrder::Compare(folderB, KeyOf(f), 15), 0);
    EXPECT_GT(CQxFileItemOrder::Compare(KeyOf(f), folderB, 15), 0);
    EXPECT_LT(CQxFileItemOrder::Compare(folderA, folderB, 15), 0);
}
} // namespace
