/*
 * Checks the growable array of bare pointers: how its capacity grows, what happens to indices
 * outside the count, and which trace lines appear at which debug level. Tokens are addresses into
 * a static array and are compared, not read. StrPtrList is checked for its own growth step, for
 * holding views of text instead of copies, and for appending one of its own items while it grows.
 */
#include <gtest/gtest.h>

#include <string>

#include "DebugTrace.h"
#include "QxDebugConfig.h"
#include "StrBuf.h"
#include "StrPtrList.h"
#include "Tunables.h"
#include "VarArray.h"

namespace
{
int tokens[400];
void* Token(int i)
{
    return &tokens[i];
}
} // namespace

TEST(VarArray, GrowsByHalfAgainPlus75)
{
    VarArray a;
    EXPECT_EQ(a.Capacity(), 0);
    // Growth starts from the old capacity, half as much again plus 75, rounded down: 0 gives 75,
    // 75 gives 187 and 187 gives 355. The rows sit on both sides of the points where the array is
    // full.
    const int expect[][2] = {{1, 75}, {75, 75}, {76, 187}, {187, 187}, {188, 355}};
    int added = 0;
    for (const auto& row : expect)
    {
        // AddSlot returns the place for a new pointer. It is filled before the next call, which
        // may grow the array.
        while (added < row[0])
            *a.AddSlot() = Token(added++);
        EXPECT_EQ(a.Capacity(), row[1]) << row[0] << " slots";
    }
    for (int i = 0; i < added; ++i)
        ASSERT_EQ(a.At(i), Token(i)); // the slots survived every growth

    // The constructor's number reserves room and adds no elements.
    VarArray sized(5);
    EXPECT_EQ(sized.Capacity(), 5);
    EXPECT_EQ(sized.Count(), 0);
}

TEST(VarArray, IndicesOutsideTheCountChangeNothing)
{
    VarArray a;
    for (int i = 0; i < 5; ++i)
        a.Put(Token(i));
    EXPECT_EQ(a.At(-1), nullptr);
    EXPECT_EQ(a.At(5), nullptr);
    a.RemoveAt(5);
    a.RemoveAt(-1);
    EXPECT_EQ(a.Replace(5, Token(9)), nullptr);
    a.Exchange(0, 5);
    EXPECT_EQ(a.Count(), 5);

    // The second removal takes the last element, where nothing is left to close up.
    a.RemoveAt(1); // 0 2 3 4
    a.RemoveAt(3); // 0 2 3
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a.At(0), Token(0));
    EXPECT_EQ(a.At(1), Token(2));
    EXPECT_EQ(a.At(2), Token(3));
    EXPECT_EQ(a.At(3), nullptr);

    // Truncating only: a larger count would hand out stale slots.
    a.SetCount(7);
    EXPECT_EQ(a.Count(), 3);
    a.SetCount(1);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.At(1), nullptr);
}

TEST(VarArray, TracesGrowthAndDestructionUnderRecordsDebugging)
{
    struct Row
    {
        int level;
        const char* trace;
    } rows[] = {
        {3, ""},
        {4, "~VarArray 76/187\n"},
        {5, "VarArray extend 75\nVarArray extend 187\n~VarArray 76/187\n"},
    };
    for (const Row& r : rows)
    {
        // Lives outside the capture block, since the hook writes to it.
        std::string got;
        {
            QxDebugConfig capture;
            capture.SetHook([](void* data, StrBuf* line)
                            { *static_cast<std::string*>(data) += line->Text(); },
                            &got);
            capture.Install();
            // Set before the array exists and unset after the inner block has destroyed it;
            // otherwise the destructor's line would be missing from the trace.
            Tunables::Set(DT_RECORDS, r.level);
            {
                VarArray a;
                for (int i = 0; i < 76; ++i)
                    a.Put(Token(i));
            }
            Tunables::Unset(StrPtr("records"));
        }
        EXPECT_EQ(got, r.trace) << "records=" << r.level;
    }
}

TEST(VarArray, GrowSize)
{
    // A result of 0 means that no growth is needed. Otherwise the larger of capacity and need
    // grows, not their sum: with 70 held and 10 needed it is (75 * 3 + 150) / 2 = 187.
    struct Row
    {
        int have, needed, size;
    } rows[] = {
        {0, 1, 76},     // (1 * 3 + 150) / 2
        {0, 0, 0},      // nothing needed
        {70, 10, 187},  // the count counts: 10 + 70 exceed the capacity of 75
        {80, 20, 0},    // room for both: capacity 187
        {80, 200, 375}, // the larger of capacity and need grows
    };
    for (const Row& r : rows)
    {
        VarArray a;
        for (int i = 0; i < r.have; ++i)
            a.Put(Token(i));
        EXPECT_EQ(a.GrowSize(r.needed), r.size) << r.have << " held, " << r.needed << " needed";
    }
}

TEST(StrPtrList, GrowsByTenAndKeepsItsViews)
{
    std::string words[25];
    StrPtrList list;
    for (int i = 0; i < 25; ++i)
    {
        words[i] = "w" + std::to_string(i);
        list.Append(StrPtr(words[i].c_str()));
        EXPECT_EQ(list.Capacity(), (i / 10 + 1) * 10);
    }
    ASSERT_EQ(list.Count(), 25);
    // These are pointer comparisons, so they show that the list refers to the words' own bytes.
    // The strings must therefore outlive it unchanged.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(list.At(i)->Text(), words[i].c_str());
    EXPECT_EQ(list.At(25), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);

    // The list is full again at 30; appending one of its own items
    // across the growth must copy it before the old items go.
    for (int i = 0; list.Count() < 30; ++i)
        list.Append(list.At(i));
    list.Append(list.At(3));
    EXPECT_EQ(list.Capacity(), 40);
    EXPECT_EQ(list.At(30)->Text(), words[3].c_str());

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.At(0), nullptr);
}
