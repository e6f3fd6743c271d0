/*
 * Checks how a table of named slots owns the objects registered in it. The tests register
 * LastChance objects, then replace, move or delete them and look at what lookups, slot counts and
 * error flags report. The table destroys an object that is replaced or still registered at the
 * table's end, and it also copes with a direct delete from outside. A failure set on an object
 * passes to its slot when the object goes, and keeps that slot occupied until TakeErrorFlag
 * collects it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Error.h"
#include "HandleTable.h"
#include "LastChance.h"
#include "QxDebugConfig.h"
#include "Tunables.h"

namespace
{
// Counts its destructions into the test's tally.
struct Tracked : LastChance
{
    explicit Tracked(int* gone) : gone(gone) {}
    ~Tracked() override { ++*gone; }
    int* gone;
};

std::string Text(const Error& e)
{
    StrBuf b;
    e.Format(b);
    // The text is copied into the returned string before b is destroyed.
    return b.Text();
}

// Gives distinct names, handle0 to handle9 in the fill loop; the replacement step relies on
// "handle3" being one of them.
std::string Name(int i)
{
    return "handle" + std::to_string(i);
}
} // namespace

TEST(HandleTable, TenSlotsThenTooManyReplacingStillWorks)
{
    // Declared outside the block because the destructors that run at its end still write to it.
    int gone = 0;
    {
        HandleTable table;
        for (int i = 0; i < HandleTable::kMaxHandles; ++i)
        {
            Error e;
            ASSERT_NE(table.Register(StrBuf(Name(i).c_str()), new Tracked(&gone), &e), nullptr);
            ASSERT_FALSE(e.Test());
        }
        Error e;
        // On the stack, so a refused Register must not take ownership: the table would otherwise
        // delete an object that was never allocated with new.
        Tracked extra(&gone);
        EXPECT_EQ(table.Register(StrPtr("eleventh"), &extra, &e), nullptr);
        EXPECT_EQ(e.GetSeverity(), E_FATAL);
        EXPECT_EQ(Text(e), "eleventh: too many handles!");
        EXPECT_FALSE(extra.IsRegistered());

        // A name in use still takes a new object, and the old one goes.
        Tracked* second = new Tracked(&gone);
        Error ok;
        EXPECT_EQ(table.Register(StrPtr("handle3"), second, &ok), second);
        EXPECT_FALSE(ok.Test());
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(table.ObjectOf(StrPtr("handle3"), &ok), second);
        EXPECT_EQ(table.Count(), HandleTable::kMaxHandles);
    }
    // The table's end destroyed the ten registered, then extra went.
    EXPECT_EQ(gone, 1 + 10 + 1);
}

TEST(HandleTable, FailedSlotWaitsUntilItsFlagIsTaken)
{
    HandleTable table;
    Error e;
    LastChance* file = table.Register(StrPtr("file"), new LastChance, &e);
    table.Register(StrPtr("other"), new LastChance, &e);
    file->SetError();
    delete file;
    EXPECT_NE(table.ObjectOf(StrPtr("other"), &e), nullptr);

    // The failure is remembered: a new name gets a new slot.
    table.Register(StrPtr("next"), new LastChance, &e);
    // The slots are file (failed), other and next; reusing the failed one would have given 2.
    EXPECT_EQ(table.Count(), 3);
    // Reading the flag also clears it, so the second call gives 0, the same as for an unknown
    // name.
    EXPECT_EQ(table.TakeErrorFlag(StrPtr("file")), 1);
    EXPECT_EQ(table.TakeErrorFlag(StrPtr("file")), 0);
    EXPECT_EQ(table.TakeErrorFlag(StrPtr("nothing")), 0);

    // Once taken, the first free slot is reused.
    table.Register(StrPtr("later"), new LastChance, &e);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_FALSE(e.Test());

    // A clean destruction frees its slot at once; its name stays there
    // until the slot is reused.
    delete table.ObjectOf(StrPtr("next"), &e);
    table.Register(StrPtr("again"), new LastChance, &e);
    EXPECT_EQ(table.Count(), 3);
}

TEST(HandleTable, LookupsOfMissingAndDestroyedObjects)
{
    HandleTable table;
    Error e;
    EXPECT_EQ(table.ObjectOf(StrPtr("none"), &e), nullptr);
    EXPECT_EQ(Text(e), "none: no such handle!");
    EXPECT_EQ(e.GetSeverity(), E_FATAL);
    // The Error is optional: with a null pointer the lookup just returns null.
    EXPECT_EQ(table.ObjectOf(StrPtr("none"), nullptr), nullptr);

    // Names compare exactly.
    LastChance* merge = table.Register(StrPtr("merge"), new LastChance, nullptr);
    Error e2;
    EXPECT_EQ(table.ObjectOf(StrPtr("Merge"), &e2), nullptr);
    EXPECT_EQ(Text(e2), "Merge: no such handle!");

    delete merge;
    Error e3;
    EXPECT_EQ(table.ObjectOf(StrPtr("merge"), &e3), nullptr);
    EXPECT_EQ(Text(e3), "merge: deleted handled!");
    EXPECT_EQ(table.ObjectOf(StrPtr("merge"), nullptr), nullptr);
    // SetError was never called on merge, yet after its deletion and two failed lookups the flag
    // is nonzero.
    EXPECT_EQ(table.TakeErrorFlag(StrPtr("merge")), 2);
}

TEST(HandleTable, ReplacedObjectLeavesItsFailureInTheSlot)
{
    HandleTable table;
    int gone = 0;
    Tracked* first = new Tracked(&gone);
    table.Register(StrPtr("recon"), first, nullptr);
    first->SetError(4);
    table.Register(StrPtr("recon"), first, nullptr); // again: kept, not destroyed
    EXPECT_EQ(gone, 0);
    table.Register(StrPtr("recon"), new Tracked(&gone), nullptr);
    EXPECT_EQ(gone, 1);
    // The 4 was set on the first object, already destroyed; its live replacement has no failure of
    // its own.
    EXPECT_EQ(table.TakeErrorFlag(StrPtr("recon")), 4);

    // Moving an object to another name leaves one owner only.
    LastChance* moved = table.ObjectOf(StrPtr("recon"), nullptr);
    // The old name must let go of the object, or two slots would both destroy it.
    table.Register(StrPtr("moved"), moved, nullptr);
    EXPECT_EQ(table.ObjectOf(StrPtr("recon"), nullptr), nullptr);
    EXPECT_EQ(table.ObjectOf(StrPtr("moved"), nullptr), moved);
}

TEST(HandleTable, TracesUnderHandleCategory)
{
    // Declared before capture, since the hook holds a raw pointer to it.
    std::vector<std::string> lines;
    QxDebugConfig capture;
    capture.SetHook([](void* d, StrBuf* l)
                    { static_cast<std::vector<std::string>*>(d)->push_back(l->Text()); },
                    &lines);
    capture.Install();
    Tunables::Set(DT_HANDLE, 1);
    {
        HandleTable table;
        LastChance* o = table.Register(StrPtr("h1"), new LastChance, nullptr);
        o->SetError();
        table.ObjectOf(StrPtr("h1"), nullptr);
        table.TakeErrorFlag(StrPtr("h1"));
    }
    // The level is set outside this test's objects, so it has to be undone by hand.
    Tunables::Unset(StrPtr("handle"));
    // anyError shows 0 despite SetError because the object is still alive and its failure has not
    // reached the slot; the finish line comes last, from the table's end.
    std::vector<std::string> want = {"set handle h1\n", "get handle h1\n",
                                     "anyError handle h1 = 0\n", "finish handle h1\n"};
    EXPECT_EQ(lines, want);
}
