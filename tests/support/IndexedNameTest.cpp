/*
 * Checks that a name is built from text plus one or two decimal numbers, within a fixed-size
 * buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "IndexedName.h"

TEST(IndexedName, BuildsNumberedNames)
{
    IndexedName n;
    EXPECT_EQ(n.Length(), 0);

    n.Set(StrPtr("depotFile"), 3);
    EXPECT_TRUE(n == "depotFile3");
    n.Set(StrPtr("code"), 999999);
    EXPECT_TRUE(n == "code999999");
    n.Set(StrPtr("x"), -12);
    EXPECT_TRUE(n == "x-12");
    n.SetPair(StrPtr("rev"), 0, 2);
    EXPECT_TRUE(n == "rev0,2");
    EXPECT_EQ(n.Length(), 6);
    EXPECT_EQ(n.Text()[6], 0);
}

TEST(IndexedName, LongNameIsCutNotOverrun)
{
    std::string name(100, 'n');
    IndexedName n;
    n.SetPair(StrPtr(name.c_str()), 2147483647, -2147483647 - 1);
    ASSERT_EQ(n.Length(), IndexedName::kSize - 1);
    std::string text(n.Text());
    EXPECT_EQ(text.size(), size_t(IndexedName::kSize - 1));
    // Ten digits, a comma and eleven characters make 22, so the numbers survive whole and only the
    // name is shortened.
    EXPECT_EQ(text.substr(text.size() - 22), "2147483647,-2147483648");
}

TEST(IndexedName, NameMayBeItsOwnText)
{
    IndexedName n;
    n.Set(StrPtr("a"), 1);
    // The source is the object's own buffer.
    n.Set(n, 2);
    EXPECT_TRUE(n == "a12");
}
