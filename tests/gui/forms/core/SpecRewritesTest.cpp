// The definition rewrites: the built-in definitions of old servers, the
// sequence order, and the option groups split and joined back.
#include "FormModelFixture.h"

#include "CCmd_Describe.h"
#include "QxSpecRewrites.h"

namespace
{
// Stands between a tag and its group number inside the model. It must not appear in a text
// composed for the server.
const wchar_t kMark = CSpecData::kGroupMark;

// The tag of one option group, counted from 1: G(L"Options", 2) is "Options", the mark and "2".
std::wstring G(const std::wstring& tag, int n)
{
    return tag + kMark + std::to_wstring(n);
}

// In the val: list of Options a comma separates the groups and a slash the choices of one group,
// which makes six groups of two words each.
const wchar_t* const kClientDef =
    L"Client;rq;ro;len:32;;Owner;len:32;;Root;type:line;rq;len:64;;"
    L"Options;type:line;len:64;val:noallwrite/allwrite,noclobber/clobber,nocompress/compress,"
    L"unlocked/locked,nomodtime/modtime,normdir/rmdir;;View;type:wlist;words:2;len:64;;";
// The Options line has one word from each group, in the order of the groups.
const wchar_t* const kClientText =
    L"# A client form.\n\nClient:\tws\n\nOwner:\tbob\n\nRoot:\t/tmp/ws\n\n"
    L"Options:\tnoallwrite clobber nocompress unlocked nomodtime normdir\n\n"
    L"View:\n\t//depot/... //ws/...\n";
} // namespace

TEST_F(FormModel, ABranchFormOfALevelThreeServerUsesTheBuiltInDefinition)
{
    app.m_ServerState.m_ServerLevel = 3;
    CQxSpecModel model;
    // The definition passed in knows Branch alone. That View is a list of two words a line, and
    // that Date and Description exist, can come only from the built-in definition the model puts
    // in its place.
    ASSERT_TRUE(
        model.SetSpec(L"Branch:\tb1\n\nOwner:\tbob\n\nView:\n\t//depot/a/... //depot/b/...\n",
                      L"Branch;;", CCmd_Describe::kBranch, false));
    EXPECT_EQ(model.GetDefinition(), CCmd_Describe::BuiltInSpecDef(CCmd_Describe::kBranch));
    const CSpecData& d = model.Store();
    int view = d.Find(L"View");
    ASSERT_GE(view, 0);
    EXPECT_EQ(d.GetType(view), CSpecData::kWordList);
    EXPECT_EQ(d.At(view).words, 2);
    EXPECT_EQ(d.m_WordLines.at(0), (std::vector<std::wstring>{L"//depot/a/...", L"//depot/b/..."}));
    // Fields the old server left out are there, in definition order.
    EXPECT_EQ(d.GetTag(1), L"Date");
    EXPECT_EQ(d.GetTag(3), L"Description");
}

// Numbered fields come first, by number, then the plain ones, then the lists without a number.
// When two fields share a number the first one takes the place and the other follows the numbered
// ones: with A 2, B 1 and C 1 the order is B, A, C.
TEST_F(FormModel, SequenceNumbersOrderTheForm)
{
    struct Row
    {
        const char* name;
        std::wstring definition, text;
        // False where the order must be left alone: a number of 9 among two fields fits no place,
        // so the form stays as it came and a message names both numbers.
        bool reordered;
        std::vector<std::wstring> order;
        // Zero means the row does not check it. In the second row the line "\tOne: c" begins with
        // a tab, so it belongs to View and must not be taken for the field One; View keeps three
        // lines.
        size_t viewLines = 0;
    } rows[] = {
        {"numbered, then plain, then lists",
         L"View;type:wlist;words:2;;Five;seq:5;;Plain;;Two;seq:2;;One;seq:1;;"
         L"Four;seq:4;;Three;seq:3;;",
         L"# c\n\nView:\n\ta b\n\nFive:\t5\n\nPlain:\tp\n\nTwo:\t2\n\nOne:\t1\n\nFour:\t4\n\n"
         L"Three:\t3\n",
         true,
         {L"One", L"Two", L"Three", L"Four", L"Five", L"Plain", L"View"}},
        {"a list keeps all its lines, one like a field's among them",
         L"View;type:wlist;words:2;;Two;seq:2;;One;seq:1;;",
         L"# c\n\nView:\n\ta b\n\tOne: c\n\td e\n\nTwo:\t2\n\nOne:\t1\n",
         true,
         {L"One", L"Two", L"View"},
         3},
        {"a number used twice keeps both fields",
         L"A;seq:2;;B;seq:1;;C;seq:1;;",
         L"# c\n\nA:\ta\n\nB:\tb\n\nC:\tc\n",
         true,
         {L"B", L"A", L"C"}},
        {"a number larger than the count keeps the server's order",
         L"A;seq:9;;B;seq:1;;",
         L"# c\n\nA:\ta\n\nB:\tb\n",
         false,
         {L"A", L"B"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CQxSpecModel model;
        // Attached before SetSpec, because the message about a number too large comes while the
        // form is being read.
        FormTestView view(model);
        ASSERT_TRUE(model.SetSpec(row.text, row.definition, CCmd_Describe::kLabel, false));
        std::vector<std::wstring> tags;
        for (int i = 0; i < model.Store().Count(); ++i)
            tags.push_back(model.Store().GetTag(i));
        EXPECT_EQ(tags, row.order);
        if (row.viewLines)
        {
            EXPECT_EQ(model.Store().m_WordLines.size(), row.viewLines);
        }
        // Reordering rewrites the definition along with the text, so the two definitions are equal
        // exactly when nothing was reordered.
        EXPECT_EQ(model.GetDefinition() == row.definition, !row.reordered);
        if (row.reordered)
        {
            EXPECT_TRUE(view.messages.empty());
            // The first value must belong to the first tag, which shows that a field's value moved
            // with it.
            EXPECT_EQ(model.Store().GetValue(0), row.order[0] == L"One" ? L"1" : L"b");
            // The comment lines stay above the fields and are not moved with the first block. The
            // model hands them out with \r\n line ends.
            EXPECT_EQ(model.GetCommentHeader(), L"# c\r\n");
        }
        else
            EXPECT_EQ(view.messages, (std::vector<std::wstring>{
                                         Format(IDS_FORM_SEQUENCE_TOO_LARGE, {L"9", L"2"})}));
        // Only servers that number their fields are reordered.
        app.m_ServerState.m_ServerLevel = 15;
        CQxSpecModel old;
        ASSERT_TRUE(old.SetSpec(row.text, row.definition, CCmd_Describe::kLabel, false));
        EXPECT_EQ(old.GetDefinition(), row.definition);
        // The level is shared by all rows, so it goes back to one at which the next row is
        // reordered.
        app.m_ServerState.m_ServerLevel = 40;
    }
}

TEST_F(FormModel, SequenceOrderMovesWholeBlocks)
{
    // The text as the fields' order leaves it: a long block moved either
    // way past the short ones, a form already in order, and a block that
    // no entry takes.
    struct Row
    {
        const char* name;
        // The blank line between blocks is put back after a move, but the form's final line end
        // stays with the block that had it. When "B:\tb\n" moves ahead of V, two empty lines
        // follow it and the text ends without a line end. In the last row X has no entry in the
        // definition and is left out, and A, which the text lacks, adds nothing.
        const wchar_t *definition, *text, *ordered;
    } rows[] = {
        {"the long block goes last", L"A;seq:1;;V;type:wlist;;B;seq:2;;",
         L"# c\n\nA:\ta\n\nV:\n\tv1\n\tv2\n\tv3\n\nB:\tb\n",
         L"# c\n\nA:\ta\n\nB:\tb\n\n\nV:\n\tv1\n\tv2\n\tv3"},
        {"the long block goes first", L"A;seq:2;;V;type:wlist;seq:1;;",
         L"# c\n\nA:\ta\n\nV:\n\tv1\n\tv2\n", L"# c\n\nV:\n\tv1\n\tv2\n\n\nA:\ta"},
        {"short blocks on both sides", L"A;seq:3;;V;type:wlist;seq:2;;B;seq:1;;",
         L"# c\n\nA:\ta\n\nV:\n\tv1\n\tv2\n\nB:\tb\n",
         L"# c\n\nB:\tb\n\n\nV:\n\tv1\n\tv2\n\nA:\ta"},
        {"in order already", L"A;seq:1;;B;seq:2;;", L"# c\n\nA:\ta\n\nB:\tb\n",
         L"# c\n\nA:\ta\n\nB:\tb\n"},
        {"a block no entry takes", L"A;seq:1;;B;seq:2;;", L"# c\n\nB:\tb\n\nX:\tx\n",
         L"# c\n\nB:\tb"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Copies, because the rewrite changes both strings in place.
        std::wstring text = row.text, definition = row.definition;
        int largest = 0, count = 0;
        // True also for a form that was in order already: the result tells that the order could be
        // applied, not that something moved.
        ASSERT_TRUE(QxSpecRewrites::ReorderBySequence(text, definition, &largest, &count));
        EXPECT_EQ(text, row.ordered);
    }
}

TEST_F(FormModel, AnOptionLineIsSplitIntoGroupsAndJoinedBack)
{
    CQxSpecModel model;
    FormTestView view(model);
    ASSERT_TRUE(model.SetSpec(kClientText, kClientDef, CCmd_Describe::kClient, false));
    ASSERT_TRUE(model.HasOptionLine());
    const CSpecData& d = model.Store();
    std::wstring shown;
    for (int n = 1; n <= 6; ++n)
    {
        SCOPED_TRACE(n);
        int f = d.Find(G(L"Options", n));
        ASSERT_GE(f, 0);
        EXPECT_EQ(d.GetType(f), CSpecData::kSelect);
        // Each of these groups has two words and one of them must be sent, so the field may not be
        // left blank.
        EXPECT_TRUE(d.At(f).required);
        // Three groups share a row, so the letters repeat: groups 1 and 4 get B, 2 and 5 get M, 3
        // and 6 get R.
        EXPECT_EQ(d.At(f).first, L"BMR"[(n - 1) % 3]);
        shown += (n > 1 ? L" " : L"") + model.DisplayText(f);
    }
    EXPECT_EQ(shown, L"noallwrite clobber nocompress unlocked nomodtime normdir");
    // The groups take the place of the whole field. Were both in the store, the options would be
    // there twice.
    EXPECT_EQ(model.Store().Find(L"Options"), -1);

    // Only group 4 is changed, so the joined line must differ from the fetched one in its fourth
    // word and nowhere else.
    view.typed[G(L"Options", 4)] = L"locked";
    ASSERT_TRUE(model.ComposeSpecText())
        << (view.errors.empty() ? "" : Utf8FromWide(view.errors[0]));
    const std::wstring& sent = model.GetSpecText();
    EXPECT_NE(sent.find(L"\nOptions:\tnoallwrite clobber nocompress locked nomodtime normdir\n"),
              std::wstring::npos)
        << Utf8FromWide(sent);
    EXPECT_EQ(sent.find(kMark), std::wstring::npos);
    EXPECT_NE(sent.find(L"\nView:\n\t//depot/... //ws/...\n"), std::wstring::npos);
}

TEST_F(FormModel, OneWordGroupsAndMissingOptionLines)
{
    // The second group has a single word, autoreload, which is either sent or left out; the first
    // is a usual pair.
    const std::wstring def = L"Label;rq;;Options;type:line;val:unlocked/locked,autoreload;;";
    struct Row
    {
        const char* name;
        // typed2 goes into the second group, and an empty string leaves the field untouched. That
        // is why the row that blanks it types a single blank.
        std::wstring text, typed2, sent;
        bool expanded;
    } rows[] = {
        {"a one-word group chosen", L"Label:\tl\n\nOptions:\tlocked autoreload\n", L"",
         L"Options:\tlocked autoreload\n", true},
        {"a one-word group left blank", L"Label:\tl\n\nOptions:\tunlocked\n", L"",
         L"Options:\tunlocked\n", true},
        {"a one-word group blanked", L"Label:\tl\n\nOptions:\tunlocked autoreload\n", L" ",
         L"Options:\tunlocked\n", true},
        {"no option line in the text", L"Label:\tl\n", L"", L"Options:\t\n", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CQxSpecModel model;
        FormTestView view(model);
        ASSERT_TRUE(model.SetSpec(row.text, def, CCmd_Describe::kLabel, false));
        // Without an Options line in the text there is nothing to split. The field then comes from
        // the definition as a plain line and is sent empty.
        EXPECT_EQ(model.HasOptionLine(), row.expanded);
        if (row.expanded)
        {
            int g2 = model.Store().Find(G(L"Options", 2));
            ASSERT_GE(g2, 0);
            EXPECT_FALSE(model.Store().At(g2).required);
            // What stands before the colon is the current choice, which differs from row to row,
            // so it is cut off. The choices are a blank and autoreload: the blank entry is what
            // lets the user leave the word out.
            EXPECT_EQ(model.Store().GetValue(g2).substr(model.Store().GetValue(g2).find(L':')),
                      L": /autoreload");
        }
        else
            EXPECT_EQ(model.Store().GetType(model.Store().Find(L"Options")), CSpecData::kLine);
        if (!row.typed2.empty()) view.typed[G(L"Options", 2)] = row.typed2;
        ASSERT_TRUE(model.ComposeSpecText());
        EXPECT_EQ(model.GetSpecText().find(kMark), std::wstring::npos);
        // The line break in front ties the match to the start of a line. As row.sent ends with one
        // too, "unlocked" must be the last word, with no blank left over from the dropped group.
        EXPECT_NE(model.GetSpecText().find(L"\n" + row.sent), std::wstring::npos)
            << Utf8FromWide(model.GetSpecText());
    }
}

TEST_F(FormModel, AJoinThatCannotBeMadeIsRefused)
{
    // The group's line is the last one and has no line break to mark its end, so the join is
    // refused.
    std::wstring text = L"Label:\tl\n\n" + G(L"Options", 1) + L":\tlocked"; // no line end
    EXPECT_FALSE(
        QxSpecRewrites::MergeOptionGroups(text, L"Label;;Options;type:line;val:unlocked/locked;;"));
    // A blank one-word group is not written: the groups after it still join.
    std::wstring blankFirst = L"Label:\tl\n\n" + G(L"Options", 2) + L":\tlocked\n";
    // Group 1, autoreload, has no line here. The join must not stop at the gap: it finds group 2
    // and writes its word under the plain tag.
    EXPECT_TRUE(QxSpecRewrites::MergeOptionGroups(
        blankFirst, L"Label;;Options;type:line;val:autoreload,unlocked/locked;;"));
    EXPECT_EQ(blankFirst, L"Label:\tl\n\nOptions:\tlocked\n");
    std::wstring none = L"Label:\tl\n";
    // With no group line at all the join reports failure and leaves the text as it was.
    EXPECT_FALSE(
        QxSpecRewrites::MergeOptionGroups(none, L"Label;;Options;type:line;val:unlocked/locked;;"));
    EXPECT_EQ(none, L"Label:\tl\n");
    // A is passed over because it has no val: list. "A;type:line;;" takes positions 0 to 12 and
    // the tag B is at 13, so the result, 14, is the semicolon that ends the tag, not the start of
    // the entry.
    EXPECT_EQ(QxSpecRewrites::FindOptionLineField(L"A;type:line;;B;type:line;len:3;val:x;;", 0),
              size_t(14));
}
