// Composing the form text: the cleaning and quoting by field type, every
// refusal with the field it names, the questions and what their answers
// do, the password of user forms, select values their list lacks, the
// Jobs and Files rows.
#include "CCmd_Describe.h"
#include "FormModelFixture.h"

namespace
{
// Fields are split by ";;" and their attributes by ";". There is a field for each cleaning path,
// and Name is the required one. Name and Words have no type, so they are taken as words: one for
// Name, exactly two for Words.
const wchar_t* const kDef =
    L"Name;rq;len:32;;Words;words:2;;Line;type:line;;Date;type:date;;Kind;type:select;"
    L"val:a/b;;Desc;type:text;;Bulk;type:bulk;;View;type:wlist;words:2;;Alt;type:llist;;";
// Gives values to Name and View alone. The other fields open empty, so what a test types into one
// of them is its whole value, and the rest of the form still composes.
const wchar_t* const kText = L"Name:\tn\n\nView:\n\t//a/... //b/...\n";

// Holds copies of the results, because the model and the view are locals of Compose and are gone
// when it returns.
struct Composed
{
    bool ok;
    std::wstring text;
    std::vector<std::wstring> errors;
};
} // namespace

class FormCompose : public FormModel
{
protected:
    // Runs one form from reading to composing on a fresh model and view, so no row sees what an
    // earlier one left in the store. Fields not in typed answer with DisplayText, as an untouched
    // page would. SetSpec is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    Composed Compose(const std::map<std::wstring, std::wstring>& typed, int type = 7,
                     const wchar_t* def = kDef, const wchar_t* text = kText)
    {
        CQxSpecModel model;
        FormTestView view(model);
        EXPECT_TRUE(model.SetSpec(text, def, type, false));
        view.typed = typed;
        bool ok = model.ComposeSpecText();
        return {ok, model.GetSpecText(), view.errors};
    }
};

TEST_F(FormCompose, ValuesAreCleanedAndQuotedByType)
{
    // The same input can come out differently by type: two quotes typed into Line send an empty
    // value, but Bulk sends them as they are. With preserve set, "  one\r\ntwo" keeps its leading
    // blanks and its CR, and a tab is put before each line. Without it both are removed first.
    struct Row
    {
        const char* name;
        std::wstring tag, typed, sent;
        bool preserve;
    } rows[] = {
        {"blanks trimmed", L"Name", L"  n2 ", L"Name:\tn2\n", false},
        {"two quotes are empty", L"Line", L"\"\"", L"Line:\t\n", false},
        {"one quote is empty", L"Line", L"\"", L"Line:\t\n", false},
        {"a line with '#' is quoted", L"Line", L"\"a # b\"", L"Line:\t\"a # b\"\n", false},
        {"a word keeps its '#'", L"Name", L"n#1", L"Name:\t\"n#1\"\n", false},
        {"a text loses its CRs and outer blanks", L"Desc", L"  one\r\ntwo  ",
         L"Desc:\n\tone\n\ttwo\n", false},
        {"a text keeps its blanks when preserved", L"Desc", L"  one\r\ntwo",
         L"Desc:\n\t  one\r\n\ttwo\n", true},
        {"a bulk keeps two quotes", L"Bulk", L"\"\"", L"Bulk:\n\t\"\"\n", false},
        {"a blank View line is left out", L"View", L"//a/... //b/...\r\n\r\n\r\n//c/... //d/...",
         L"View:\n\t//a/... //b/...\n\t//c/... //d/...\n", false},
        {"a select value", L"Kind", L"b", L"Kind:\tb\n", false},
        {"line lists split at line ends", L"Alt", L"/x\r\n\r\n/y", L"Alt:\n\t/x\n\t/y\n", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // This is an application setting, not one of the model's, so each row sets it before
        // composing. Otherwise the one preserving row would change the rows after it.
        app.m_Settings.SetPreserveSpecFormat(row.preserve);
        Composed c = Compose({{row.tag, row.typed}});
        ASSERT_TRUE(c.ok) << (c.errors.empty() ? "" : Utf8FromWide(c.errors[0]));
        // Looks for a fragment, since the composed text also carries Name and View. The line end
        // in sent makes sure that nothing follows the value.
        EXPECT_NE(c.text.find(row.sent), std::wstring::npos) << Utf8FromWide(c.text);
    }
    app.m_Settings.SetPreserveSpecFormat(0);
}

TEST_F(FormCompose, RefusalsNameTheField)
{
    // The error is the complete formatted text. Its inserts are the field's name and then the
    // refused value or the word limit, so a message that names the wrong field or count fails the
    // row.
    struct Row
    {
        const char* name;
        std::wstring tag, typed;
        std::wstring error;
    } rows[] = {
        {"required and empty", L"Name", L"  ", Format(IDS_FORM_REQUIRED_EMPTY, {L"Name"})},
        {"'#' in a select", L"Kind", L"a#", Format(IDS_FORM_HASH_IN_VALUE, {L"Kind", L"a#"})},
        {"'#' in a date", L"Date", L"2024/01/01 #1",
         Format(IDS_FORM_HASH_IN_VALUE, {L"Date", L"2024/01/01 #1"})},
        {"one word only", L"Name", L"a b", Format(IDS_FORM_ONE_WORD_ONLY, {L"Name", L"1"})},
        {"too many words", L"Words", L"a b c", Format(IDS_FORM_TOO_MANY_WORDS, {L"Words", L"2"})},
        {"too few words", L"Words", L"a", Format(IDS_FORM_TOO_FEW_WORDS, {L"Words", L"2"})},
        {"a View line too long", L"View", L"//a/... //b/...\r\n//c/... //d/... //e/...",
         Format(IDS_FORM_LINE_TOO_MANY_WORDS, {L"View", L"2"})},
        {"a View line too short", L"View", L"//a/...",
         Format(IDS_FORM_LINE_TOO_FEW_WORDS, {L"View", L"2"})},
        {"a description not filled in", L"Desc", CSpecData::kBlankPreset,
         Text(IDS_FORM_DESCRIPTION_NOT_FILLED)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Status lines pile up in the window, so a line left by an earlier row could otherwise
        // satisfy the check below.
        window.status.clear();
        Composed c = Compose({{row.tag, row.typed}});
        EXPECT_FALSE(c.ok);
        // A refusal leaves no partly built text behind that a caller could send.
        EXPECT_TRUE(c.text.empty());
        // Comparing the whole list also proves that one bad field gives exactly one error.
        EXPECT_EQ(c.errors, (std::vector<std::wstring>{row.error}));
        // The warning goes through the bus and reaches the window when the pending messages are
        // dispatched, so checking earlier would miss it.
        bus.DispatchPending();
        EXPECT_TRUE(window.HasStatus(kStatusWarning, row.error));
    }
    // A quoted pair of words is one word.
    EXPECT_TRUE(Compose({{L"Name", L"\"a b\""}}).ok);
    // ValidateValue is static and can be called without a form. It returns the refusal's text, or
    // an empty text when the value is accepted.
    EXPECT_EQ(CQxSpecModel::ValidateValue(L"W", L"", CSpecData::kWord, 2, false), L"");
    // For a list the word limit counts per line: "a\r\nb" is two lines of one word and passes a
    // limit of 1, while "a b" is two words on one line and is refused.
    EXPECT_EQ(CQxSpecModel::ValidateValue(L"L", L"a\r\nb", CSpecData::kWordList, 1, true), L"");
    EXPECT_EQ(CQxSpecModel::ValidateValue(L"L", L"a b", CSpecData::kWordList, 1, true),
              Format(IDS_FORM_LINE_ONE_WORD_ONLY, {L"L", L"1"}));
    EXPECT_EQ(CQxSpecModel::ValidateValue(L"W", L"", CSpecData::kWord, 1, true),
              Format(IDS_FORM_NEEDS_A_WORD, {L"W", L"1"}));
}

TEST_F(FormCompose, NewNamesAndJobNames)
{
    const wchar_t* labelDef = L"Label;rq;;Owner;;";
    const wchar_t* jobDef =
        L"Job;rq;;Status;type:select;rq;val:open/closed;;Description;type:text;;";
    // A taken label name is a question the user may answer with Yes, but a taken job name is a
    // plain message that ends composing. An empty asked or shown means that the view must have
    // received nothing of that kind.
    struct Row
    {
        const char* name;
        int type;
        const wchar_t* def;
        std::wstring text;
        bool newObject, inList, yes, ok;
        std::wstring asked, shown, jobTag;
    } rows[] = {
        {"a new label whose name exists, No", 7, labelDef, L"Label:\tl1\n", true, true, false,
         false, Format(IDS_FORM_NAME_EXISTS, {L"Label", L"l1", L"l1"}), L"", L""},
        {"a new label whose name exists, Yes", 7, labelDef, L"Label:\tl1\n", true, true, true, true,
         Format(IDS_FORM_NAME_EXISTS, {L"Label", L"l1", L"l1"}), L"", L""},
        {"an existing label is not looked up", 7, labelDef, L"Label:\tl1\n", false, true, false,
         true, L"", L"", L""},
        {"a new job named -x", 6, jobDef, L"Job:\t-x\n\nStatus:\topen\n", true, false, false, false,
         L"", Format(IDS_FORM_JOB_NAME_DASH, {L"-x"}), L""},
        {"a new job whose name exists", 6, jobDef, L"Job:\tj1\n\nStatus:\topen\n", true, true,
         false, false, L"", Format(IDS_FORM_JOB_EXISTS, {L"Job", L"j1", L"j1", L"Job"}), L""},
        {"a new job with a free name", 6, jobDef, L"Job:\t\" j2 \"\n\nStatus:\topen\n", true, false,
         false, true, L"", L"", L"Job"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CQxSpecModel model;
        FormTestView view(model);
        model.m_bNewObject = row.newObject;
        ASSERT_TRUE(model.SetSpec(row.text, row.def, row.type, false));
        // Only column is filled, not names, so the model must look the name up with inNames false
        // for these rows to pass. Both names go in, which lets one set serve the label and the job
        // rows.
        if (row.inList) view.column = {L"l1", L"j1"};
        // The answer is queued even for rows that expect no question. A question asked by mistake
        // is caught by comparing the questions below.
        view.answers = {row.yes};
        EXPECT_EQ(model.ComposeSpecText(), row.ok);
        EXPECT_EQ(view.questions, row.asked.empty() ? std::vector<std::wstring>{}
                                                    : std::vector<std::wstring>{row.asked});
        EXPECT_EQ(view.messages, row.shown.empty() ? std::vector<std::wstring>{}
                                                   : std::vector<std::wstring>{row.shown});
        // The new job's tag is the name of the field that holds its name, "Job". It is set for the
        // job that passes the checks and stays empty for refused jobs and for labels.
        EXPECT_EQ(model.GetNewJobTag(), row.jobTag);
        if (row.ok && row.type == 6)
        {
            // The name was given as " j2 " inside quotes. Both the quotes and the blanks within
            // them are gone from what is sent.
            EXPECT_NE(model.GetSpecText().find(L"Job:\tj2\n"), std::wstring::npos);
        }
    }
}

TEST_F(FormCompose, AChangedClientRootAsksAndTheViewChangeIsNoted)
{
    const wchar_t* def =
        L"Client;rq;;Root;type:line;rq;;AltRoots;type:llist;;View;type:wlist;words:2;;";
    const wchar_t* text = L"Client:\tws\n\nRoot:\t/r\n\nView:\n\t//depot/... //ws/...\n";
    // Roots are compared without regard to case, so /R for /r asks nothing, while adding an
    // alternate root counts as a change of root. No stops composing. A changed View asks nothing
    // and just sets m_bViewChanged.
    struct Row
    {
        const char* name;
        std::map<std::wstring, std::wstring> typed;
        bool suppressed, yes, asked, ok, viewChanged;
    } rows[] = {
        {"nothing changed", {}, false, false, false, true, false},
        {"the root in other case", {{L"Root", L"/R"}}, false, false, false, true, false},
        {"a new root, No", {{L"Root", L"/other"}}, false, false, true, false, false},
        {"a new root, Yes", {{L"Root", L"/other"}}, false, true, true, true, false},
        {"an alternate root added", {{L"AltRoots", L"/alt"}}, false, true, true, true, false},
        {"asked by nobody", {{L"Root", L"/other"}}, true, false, false, true, false},
        {"a new View line",
         {{L"View", L"//depot/... //ws/...\r\n//a/... //ws/a/..."}},
         false,
         false,
         false,
         true,
         true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CQxSpecModel model;
        FormTestView view(model);
        // With the question suppressed, the new root goes through although the queued answer is
        // No, because nobody reads that answer.
        model.m_bNoRootQuestion = row.suppressed;
        ASSERT_TRUE(model.SetSpec(text, def, CCmd_Describe::kClient, false));
        view.typed = row.typed;
        view.answers = {row.yes};
        EXPECT_EQ(model.ComposeSpecText(), row.ok);
        EXPECT_EQ(view.questions.size(), row.asked ? 1u : 0u);
        if (row.asked)
        {
            EXPECT_EQ(view.questions[0], Text(IDS_FORM_ROOT_CHANGED));
        }
        EXPECT_EQ(model.m_bViewChanged, row.viewChanged);
    }
}

TEST_F(FormCompose, ChangeDescriptionsWrapAndUncheckedRowsAreDropped)
{
    const wchar_t* def =
        L"Change;rq;;Description;type:text;rq;;Jobs;type:wlist;;Files;type:llist;;";
    const wchar_t* text = L"Change:\t3\n\nDescription:\n\tOld text.\n\nJobs:\n\tjob1\n\tjob2\n\n"
                          L"Files:\n\t//depot/a.c\n\t//depot/b.c\n";
    app.m_Settings.SetDescWrapSw(1);
    // At width 10, "A longer " takes 9 characters and "text" no longer fits, so the line breaks
    // there. The blank before each break stays at the end of its line.
    app.m_Settings.SetDescWrap(10);
    CQxSpecModel model;
    FormTestView view(model);
    ASSERT_TRUE(model.SetSpec(text, def, CCmd_Describe::kChange, true));
    view.typed[L"Description"] = L"A longer text to wrap.";
    // The text after the job's name is for display, so "job1 - fixes it" is sent as job1. The
    // blank row sends nothing although it is checked.
    view.rows[L"Jobs"] = {{L"job1 - fixes it", true}, {L"job2", false}, {L"", true}};
    view.rows[L"Files"] = {{L"//depot/a.c", false}, {L"//depot/b.c", true}};
    ASSERT_TRUE(model.ComposeSpecText());
    EXPECT_EQ(model.GetChangeDescription(), L"A longer \ntext to \nwrap.");
    EXPECT_TRUE(model.m_bItemsDropped);
    // Matching across both fields shows that neither the unchecked rows nor the blank one left a
    // line behind.
    EXPECT_NE(model.GetSpecText().find(L"Jobs:\n\tjob1\n\nFiles:\n\t//depot/b.c\n"),
              std::wstring::npos)
        << Utf8FromWide(model.GetSpecText());
    EXPECT_NE(model.GetSpecText().find(L"Description:\n\tA longer \n\ttext to \n\twrap.\n"),
              std::wstring::npos);
    app.m_Settings.SetDescWrapSw(0);
}

TEST_F(FormCompose, ASelectValueItsListLacksGoesBackUnchanged)
{
    // Neither stored value is in its field's list. Status is required, so sending its empty
    // control text would be refused, whereas the optional Severity would silently lose its value.
    const wchar_t* def =
        L"Job;rq;;Status;type:select;rq;val:open/closed;;Severity;type:select;val:A/B;;";
    CQxSpecModel model;
    FormTestView view(model);
    ASSERT_TRUE(model.SetSpec(L"Job:\tj1\n\nStatus:\tsuspended\n\nSeverity:\tC\n", def,
                              CCmd_Describe::kJob, false));
    // The page's combo boxes have nothing to select.
    EXPECT_EQ(model.DisplayText(model.Store().Find(L"Status")), L"");
    ASSERT_TRUE(model.ComposeSpecText())
        << (view.errors.empty() ? "" : Utf8FromWide(view.errors[0]));
    EXPECT_NE(model.GetSpecText().find(L"Status:\tsuspended\n"), std::wstring::npos);
    EXPECT_NE(model.GetSpecText().find(L"Severity:\tC\n"), std::wstring::npos);
    // Composed again (after a store the server refused), still unchanged.
    ASSERT_TRUE(model.ComposeSpecText());
    // Composing also writes values back to the store. If the first pass had stored the empty
    // control text, "suspended" would be lost by this second one.
    EXPECT_NE(model.GetSpecText().find(L"Status:\tsuspended\n"), std::wstring::npos);
    // A value the user chose replaces it.
    view.typed[L"Status"] = L"closed";
    ASSERT_TRUE(model.ComposeSpecText());
    EXPECT_NE(model.GetSpecText().find(L"Status:\tclosed\n"), std::wstring::npos);
}

TEST_F(FormCompose, AFieldWithoutAControlGoesBackAsRead)
{
    const wchar_t* def = L"Job;rq;;Status;type:select;rq;val:open/closed;;Note;type:line;;";
    CQxSpecModel model;
    FormTestView view(model);
    ASSERT_TRUE(model.SetSpec(L"Job:\tj1\n\nStatus:\tclosed\n\nNote:\t\"a # b\"\n", def,
                              CCmd_Describe::kJob, false));
    // HasControl now answers false for both fields, so their values must come from the store. Note
    // shows that a quoted '#' survives this path with its quotes.
    view.hidden = {L"Status", L"Note"};
    ASSERT_TRUE(model.ComposeSpecText());
    EXPECT_EQ(model.GetSpecText(), L"Job:\tj1\n\nStatus:\tclosed\n\nNote:\t\"a # b\"\n");
}

TEST_F(FormCompose, EveryValueGoesUnderItsOwnTag)
{
    // A list field in the middle of the definition (a server that does
    // not reorder): the fields after it still get their own values.
    app.m_ServerState.m_ServerLevel = 15;
    // View stands second of four, so a slip in position after the list would put the values of
    // Root and Host under the wrong tags. Comparing the whole text below catches that.
    const wchar_t* def = L"Client;rq;;View;type:wlist;words:2;;Root;type:line;rq;;Host;;";
    CQxSpecModel model;
    FormTestView view(model);
    ASSERT_TRUE(
        model.SetSpec(L"Client:\tws\n\nView:\n\t//a/... //ws/...\n\nRoot:\t/r\n\nHost:\th\n", def,
                      CCmd_Describe::kClient, false));
    view.typed = {{L"Root", L"/r"}, {L"Host", L"h2"}};
    ASSERT_TRUE(model.ComposeSpecText());
    EXPECT_EQ(model.GetSpecText(),
              L"Client:\tws\n\nView:\n\t//a/... //ws/...\n\nRoot:\t/r\n\nHost:\th2\n");
    // The typed value has also replaced "h" in the model's own store.
    EXPECT_EQ(model.StoredValue(L"Host"), L"h2");
}

TEST_F(FormCompose, UserFormPasswords)
{
    const wchar_t* def = L"User;rq;;Email;rq;;Password;;FullName;type:line;rq;;";
    const wchar_t* text = L"User:\tbob\n\nEmail:\tb@x\n\nPassword:\tD1G3ST\n\nFullName:\tBob\n";
    // The server level decides what is sent. At 5 a newly typed password goes out whatever the
    // answer is, since Yes or No only settles whether it becomes the default. At 12 typing over it
    // has no effect and the digest goes back. At 20 the mask is sent.
    struct Row
    {
        const char* name;
        int level;
        std::wstring shown, typed; // typed empty: untouched
        bool yes;
        std::wstring sent;
        bool asked;
    } rows[] = {
        {"level 5 untouched", 5, L"secret", L"", false, L"D1G3ST", false},
        {"level 5 a new one, Yes", 5, L"secret", L"new1", true, L"new1", true},
        {"level 5 a new one, No", 5, L"secret", L"new1", false, L"new1", true},
        {"level 12 untouched", 12, L"secret", L"", false, L"D1G3ST", false},
        {"level 12 typed over", 12, L"secret", L"new1", false, L"D1G3ST", false},
        {"level 20", 20, L"secret", L"", false, CQxSpecModel::kMaskedPassword, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        app.m_ServerState.m_ServerLevel = row.level;
        CQxSpecModel model;
        FormTestView view(model);
        ASSERT_TRUE(model.SetSpec(text, def, CCmd_Describe::kUser, false));
        // The page shows the connection's password in place of the digest.
        model.SetShownPassword(row.shown);
        // An untouched control hands back the shown password, not the digest. The model has to
        // recognise it as unchanged and send D1G3ST instead of "secret".
        view.typed[L"Password"] = row.typed.empty() ? row.shown : row.typed;
        view.answers = {row.yes};
        window.status.clear();
        ASSERT_TRUE(model.ComposeSpecText());
        // The line ends on both sides tie the match to the complete Password line, so a longer
        // value that merely starts the same would fail.
        EXPECT_NE(model.GetSpecText().find(L"\nPassword:\t" + row.sent + L"\n"), std::wstring::npos)
            << Utf8FromWide(model.GetSpecText());
        EXPECT_EQ(model.PasswordAsked(), row.asked);
        if (row.asked)
        {
            EXPECT_EQ(view.questions,
                      (std::vector<std::wstring>{Text(IDS_FORM_STORE_NEW_PASSWORD)}));
            EXPECT_EQ(model.KeepPasswordAsDefault(), row.yes);
            EXPECT_EQ(model.GetNewPassword(), row.typed);
        }
        // What is not sent shows no password.
        EXPECT_NE(model.MaskedSpecText().find(L"\nPassword:\t******\n"), std::wstring::npos);
        bus.DispatchPending();
        EXPECT_TRUE(window.HasStatus(kStatusQuiet, Format(IDS_FORM_SENT_TEXT, {L""})));
        // Goes through the status lines of every level, since the digest, the shown password and
        // the typed one must not appear in any of them.
        for (const auto& [level, line] : window.status)
            for (const std::wstring& secret :
                 {std::wstring(L"D1G3ST"), std::wstring(L"secret"), std::wstring(L"new1")})
                EXPECT_EQ(line.find(secret), std::wstring::npos) << Utf8FromWide(line);
    }
    // No password at all at level 5: the line is left out.
    app.m_ServerState.m_ServerLevel = 5;
    CQxSpecModel model;
    FormTestView view(model);
    ASSERT_TRUE(model.SetSpec(L"User:\tbob\n\nEmail:\tb@x\n\nFullName:\tBob\n", def,
                              CCmd_Describe::kUser, false));
    ASSERT_TRUE(model.ComposeSpecText());
    EXPECT_EQ(model.GetSpecText().find(L"Password"), std::wstring::npos);
}

TEST_F(FormCompose, AFormThatCannotBeReadSaysWhy)
{
    app.m_ServerState.m_ServerLevel = 15; // in definition order: nothing is dropped
    CQxSpecModel model;
    // NoSuch is not in the definition, so reading fails. No view is attached here, which is why
    // the reason has to arrive as a status line.
    EXPECT_FALSE(model.SetSpec(L"Name:\tn\n\nNoSuch:\tx\n", kDef, 7, false));
    bus.DispatchPending();
    ASSERT_EQ(window.status.size(), 1u);
    EXPECT_EQ(window.status[0].first, kStatusWarning);
    // Formatting the message with an empty insert gives its fixed opening words. Finding them at
    // position 0 proves that the line starts with them, and the reader's reason follows.
    EXPECT_EQ(window.status[0].second.find(Format(IDS_FORM_CANNOT_READ, {L""})), 0u);
    EXPECT_NE(window.status[0].second.find(L"NoSuch"), std::wstring::npos);
    // A missing required field is built empty.
    CQxSpecModel missing;
    ASSERT_TRUE(missing.SetSpec(L"View:\n\t//a/... //b/...\n", kDef, 7, false));
    EXPECT_EQ(missing.Store().GetValue(missing.Store().Find(L"Name")), L"");
}

TEST_F(FormCompose, AFaultWhileComposingSendsNothing)
{
    // Throws from inside ComposeSpecText, at the first control that is read. The inherited
    // constructor still attaches the view to the model, so the fault can be reported through it.
    struct FaultyView : FormTestView
    {
        using FormTestView::FormTestView;
        std::wstring GetControlText(int, const std::wstring&) override
        {
            throw std::invalid_argument("no such control");
        }
    };
    CQxSpecModel model;
    FaultyView view(model);
    ASSERT_TRUE(model.SetSpec(kText, kDef, 7, false));
    // The exception must be caught within the model and turned into a plain false, with the text
    // left empty and one error message shown.
    EXPECT_FALSE(model.ComposeSpecText());
    EXPECT_TRUE(model.GetSpecText().empty());
    EXPECT_EQ(view.messages, (std::vector<std::wstring>{Text(IDS_FORM_UNEXPECTED_FAULT)}));
    EXPECT_EQ(view.icons, (std::vector<IQxSpecFormView::Icon>{IQxSpecFormView::kIconError}));
}
