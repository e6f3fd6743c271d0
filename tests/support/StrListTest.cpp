#include <gtest/gtest.h>

#include <string>

#include "StrList.h"

namespace
{
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

std::string Join(const StrList& list)
{
    std::string s;
    for (int i = 0; i < list.Size(); ++i)
        s += (i ? " " : "") + std::string(list.At(i)->Text());
    return s;
}
} // namespace

TEST(StrVarArray, CompareFoldsOrNotWhateverCaseModeSays)
{
    struct Row
    {
        StrPtr a, b;
        int folded, exact; // signs; exact is -1, 0 or 1 itself
    } rows[] = {
        {"abc", "ABC", 0, 1},
        {"abc", "ABD", -1, 1},
        {"b", "C", -1, 1},
        {"ab", "abc", -1, -1},
        {"", "", 0, 0},
        {"\xE9", "a", 1, 1}, // bytes above 0x7F are unsigned and never fold
        {"\xC9", "\xE9", -1, -1},
        {StrPtr("abcdef", 3), "ABC", 0, 1}, // a key need not be terminated
        {StrPtr("ab\0x", 4), "ab", 0, 0},   // texts end at a NUL as C strings do
    };
    StrVarArray array;
    const int saved = caseMode;
    for (int mode : {0, 1, 2})
    {
        caseMode = mode;
        for (const Row& r : rows)
        {
            const std::string label = std::string(r.a.Text(), r.a.Length()) + " vs " +
                                      std::string(r.b.Text(), r.b.Length());
            array.SetCaseFlag(0);
            EXPECT_EQ(Sign(array.Compare(&r.a, &r.b)), r.folded) << label;
            EXPECT_EQ(Sign(array.Compare(&r.b, &r.a)), -r.folded) << label;
            array.SetCaseFlag(1);
            EXPECT_EQ(array.Compare(&r.a, &r.b), r.exact) << label;
        }
    }
    caseMode = saved;

    // Folded results are the difference of the folded bytes.
    StrPtr a("a"), c("C");
    array.SetCaseFlag(0);
    EXPECT_EQ(array.Compare(&a, &c), 'a' - 'c');
}

TEST(StrList, OwnsItsStringsAndSortsByCase)
{
    StrList list;
    for (const char* s : {"b", "C", "a", "B"})
        list.Append()->Set(s);
    ASSERT_EQ(list.Size(), 4);
    EXPECT_EQ(list.At(4), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);

    list.SortByCase(1);
    EXPECT_EQ(Join(list), "B C a b");
    list.SortByCase(0);
    EXPECT_EQ(Join(list).substr(0, 1), "a");
    EXPECT_EQ(Join(list).substr(6), "C"); // b and B tie; both before C

    StrPtr key("C");
    EXPECT_EQ(list.Array().Find(&key), list.At(3));

    list.RemoveAt(0); // deletes "a"
    list.RemoveAt(9);
    EXPECT_EQ(list.Size(), 3);
    EXPECT_EQ(std::string(list.At(2)->Text()), "C");
}
