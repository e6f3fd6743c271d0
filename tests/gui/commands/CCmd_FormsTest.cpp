// The form commands: their arguments by type and server level, forms
// fetched and stored against the test server, the edit that holds the
// server lock while a stub form sheet is open, submit with its options
// and renumbering, the Jobs field quoting, delete refusals.
#include "DepotFixture.h"

#include "CCmd_Delete.h"
#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_SendSpec.h"
#include "CQxSpecSheetApi.h"

namespace
{
using namespace std::chrono;
using Args = std::vector<std::wstring>;

// The form sheet as tests drive it: it keeps what the command hands it
// and answers with what the test sets.
struct StubSheet : CQxSpecSheetApi
{
    // The fixture owns this one object and the factory hands out its address, so Discard and
    // DestroyControls merely set flags and nothing is freed. A test sets buildable and edited
    // before the command asks for them.
    void SetCommand(CCmd_EditSpec* c) override { command = c; }
    bool SetSpec(const std::wstring& f, const std::wstring& d, int t, bool) override
    {
        form = f;
        definition = d;
        type = t;
        // False here is how a test makes CreateSpecDlg give up and discard the sheet.
        return buildable;
    }
    void SetChangeOptions(bool numbered, bool, bool, bool, bool, bool) override
    {
        numberedChange = numbered;
    }
    void SetClientRoot(const std::wstring&, bool) override {}
    std::wstring GetSpecText() override { return edited; }
    std::wstring GetChangeDescription() override { return L"desc"; }
    void UpdateObject(CQxRowObject) override {}
    bool GetSaved() override { return true; }
    void DestroyControls() override { controlsGone = true; }
    bool CreateModeless(guiplatform::TargetId) override { return shown = true; }
    void EndDialog(int) override {}
    void Discard() override { discarded = true; }

    CCmd_EditSpec* command = nullptr;
    std::wstring form, definition, edited;
    int type = 0;
    bool buildable = true, shown = false, discarded = false, controlsGone = false;
    bool numberedChange = false;
};

// The pane that edits: takes the fetch reply, and the sheet's close.
struct EditingPane : guiplatform::ReplyTarget
{
    // The two messages differ in ownership. The fetch reply carries the command as payload and the
    // pane keeps it. The close message brings a bare pointer to that same command, which is stored
    // for comparison and must not be deleted.
    intptr_t OnBusMessage(guiplatform::BusMessage& m) override
    {
        if (m.message == WM_EDITSPEC_DONE)
            if (auto command = m.TakePayload<CQxCommand>())
                edit.reset(dynamic_cast<CCmd_EditSpec*>(command.release()));
        if (m.message == WM_SPEC_EDIT_DONE)
        {
            closed = reinterpret_cast<CCmd_EditSpec*>(m.wParam);
            result = int(m.lParam);
        }
        return 0;
    }
    std::unique_ptr<CCmd_EditSpec> edit;
    CCmd_EditSpec* closed = nullptr;
    int result = 0;
};

class FormCommands : public DepotFixture
{
protected:
    void SetUp() override
    {
        DepotFixture::SetUp();
        // The factory gives out the address of a member, so it is reset in TearDown while the
        // fixture still exists.
        SetSpecSheetFactory([this](guiplatform::TargetId) { return &sheet; });
    }
    void TearDown() override
    {
        SetSpecSheetFactory(nullptr);
        DepotFixture::TearDown();
    }
    StubSheet sheet;
};

// Change 3 is pending and holds both opened files, while 4 is already submitted. The highest
// number is therefore 4, which is why submitting change 3 renames it to 5.
const char* const kChanges = R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
    "changes": [{"change": 1, "files": [{"path": "//depot/a.c", "content": "a\n"},
                                        {"path": "//depot/b.c", "content": "b\n"}]},
                {"change": 3, "status": "pending", "client": "ws", "user": "bob"},
                {"change": 4, "files": [{"path": "//depot/c.c", "content": "c\n"}]}],
    "opened": [{"client": "ws", "path": "//depot/a.c", "change": 3},
               {"client": "ws", "path": "//depot/b.c", "change": 3}]})";
} // namespace

TEST_F(FormCommands, ArgumentsByTypeAndServerLevel)
{
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false); // nothing listens
    // Each command runs once: a row builds its own.
    auto args = [](auto& command, bool ran) { return ran ? command.GetArgs() : Args{}; };
    // The helpers build a command, run it and return its arguments, or an empty list if Run
    // refused. A refused type thus shows as {} in the table, while a failed connection still
    // leaves the arguments to compare.
    auto describe = [&](int type, const wchar_t* name, const wchar_t* templ, bool force,
                        uint32_t diff, bool update)
    {
        CCmd_Describe c;
        c.Init(0, false);
        return args(c, c.Run(type, name, templ, force, diff, update));
    };
    auto send = [&](int type, bool submit, bool force, bool reopen, int mode, bool update)
    {
        CCmd_SendSpec c;
        c.Init(0, false);
        return args(c, c.Run(type, L"form", submit, force, reopen, mode, update));
    };
    auto del = [&](int type, const wchar_t* name)
    {
        CCmd_Delete c;
        c.Init(0, false);
        return args(c, c.Run(type, name));
    };
    // The rows pin the levels where arguments change. With force and update both set, level 23
    // sends -u and 22 falls back to -f. Submit options are one -f with a name at 22, -r and -R at
    // 21, and nothing at 12. Quotes around a name are stripped before sending.
    struct Row
    {
        int level;
        // A callable and not a ready list, because the level is read when the command runs and the
        // loop sets it just before that.
        std::function<Args()> run;
        Args expected;
    } rows[] = {
        {23,
         [&] { return describe(3, L"12", L"", true, 0, true); },
         {L"change", L"-o", L"-u", L"12"}},
        {22,
         [&] { return describe(3, L"12", L"", true, 0, true); },
         {L"change", L"-o", L"-f", L"12"}},
        {40,
         [&] { return describe(4, L"\"new ws\"", L"tmpl", false, 0, false); },
         {L"client", L"-o", L"-t", L"tmpl", L"new ws"}},
        {40,
         [&] { return describe(10, L"7", L"", false, CCmd_Describe::kDiffNone, false); },
         {L"describe", L"-s", L"7"}},
        {40,
         [&] { return describe(10, L"7", L"", false, CCmd_Describe::kDiffUnified, false); },
         {L"describe", L"-du", L"7"}},
        {40, [&] { return describe(5, L"7", L"", false, 0, false); }, {}},
        {22,
         [&] { return send(3, true, false, true, 1, false); },
         {L"submit", L"-f", L"revertunchanged+reopen", L"-i"}},
        {22,
         [&] { return send(3, true, true, false, 2, false); },
         {L"submit", L"-f", L"leaveunchanged", L"-i"}},
        {21,
         [&] { return send(3, true, false, true, 1, false); },
         {L"submit", L"-r", L"-R", L"-i"}},
        {12, [&] { return send(3, true, false, true, 1, false); }, {L"submit", L"-i"}},
        {23, [&] { return send(3, false, true, false, 0, true); }, {L"change", L"-u", L"-i"}},
        {40, [&] { return send(6, false, false, false, 0, false); }, {L"job", L"-i"}},
        {40, [&] { return send(11, false, false, false, 0, false); }, {}},
        {40, [&] { return del(CCmd_Delete::kLabel, L"\"rel 1\""); }, {L"label", L"-d", L"rel 1"}},
        {40, [&] { return del(7, L"x"); }, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(&row - rows) + " at level " + std::to_string(row.level));
        app.m_ServerState.m_ServerLevel = row.level;
        EXPECT_EQ(row.run(), row.expected);
    }
}

TEST_F(FormCommands, DescribeKeepsTheServersDefinitionOrUsesItsOwn)
{
    // The 3 is the number of connections served, one for each command below.
    StartDepot(kChanges, 3);
    CCmd_Describe form;
    form.Init(0, false);
    ASSERT_TRUE(form.Run(CCmd_Describe::kClient, L"ws"));
    EXPECT_FALSE(form.GetError());
    EXPECT_NE(form.GetDescription().find(L"Root:\t" + WideFromUtf8(root)), std::wstring::npos);
    EXPECT_NE(form.GetSpecDef().find(L"Client;"), std::wstring::npos);
    // The server's own definition must win over the built-in one, so the two are compared to show
    // which was kept.
    EXPECT_NE(form.GetSpecDef(), CCmd_Describe::BuiltInSpecDef(CCmd_Describe::kClient));
    // Guards the next line: substr with a start beyond the end would throw on a shorter text.
    ASSERT_GE(form.GetDescription().size(), 2u);
    EXPECT_NE(form.GetDescription().substr(form.GetDescription().size() - 2), L"\r\n");

    CCmd_Describe description;
    description.Init(0, false);
    ASSERT_TRUE(description.Run(CCmd_Describe::kChangeDescription, L"1"));
    EXPECT_FALSE(description.GetError());
    // A change description borrows the built-in definition of the change form.
    EXPECT_EQ(description.GetSpecDef(), CCmd_Describe::BuiltInSpecDef(CCmd_Describe::kChange));

    CCmd_Describe missing;
    missing.Init(0, false);
    // Run reports that the command was carried out, not that the change exists; the failure is in
    // GetError. The message reaches the window only once the bus is pumped.
    ASSERT_TRUE(missing.Run(CCmd_Describe::kChange, L"99"));
    EXPECT_TRUE(missing.GetError());
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusWarning, L"Change 99 unknown."));
}

TEST_F(FormCommands, EditHoldsTheLockUntilTheSheetEnds)
{
    StartDepot(kChanges, 3);
    // The pane plays the owner of the edit. It receives the fetched form, keeps the command alive
    // while the sheet is open, and at the end gives the server lock back.
    EditingPane pane;
    guiplatform::TargetId paneId = bus.Register(&pane);
    auto* edit = new CCmd_EditSpec;
    edit->Init(paneId, true, true);
    ASSERT_TRUE(edit->RunChange(3, false, false, false, false, false));
    ASSERT_TRUE(bus.DispatchUntil([&] { return pane.edit != nullptr; }, seconds(20)));
    EXPECT_FALSE(pane.edit->GetError()) << Utf8FromWide(pane.edit->GetErrorText());
    EXPECT_NE(pane.edit->GetFormText().find(L"Change:\t3"), std::wstring::npos);
    ASSERT_TRUE(pane.edit->CreateSpecDlg(paneId));
    EXPECT_TRUE(sheet.shown);
    EXPECT_TRUE(sheet.numberedChange);
    EXPECT_EQ(sheet.command, pane.edit.get());

    // While the form is open the lock is the edit's: a queued command waits.
    EXPECT_TRUE(app.m_ServerState.IsBusy());
    // A non-zero key means that the edit still holds the server. Commands started with this key
    // run inside the lock, while others queue.
    int key = pane.edit->GetServerKey();
    ASSERT_NE(key, 0);
    auto* waiting = new CCmd_Describe;
    waiting->Init(replyTo, true);
    ASSERT_TRUE(waiting->Run(CCmd_Describe::kUser, L"bob"));
    // The condition is never true, so the bus is pumped for the full 200 ms. A queued command that
    // ran too early would have time to deliver its reply and be noticed.
    bus.DispatchUntil([] { return false; }, milliseconds(200));
    EXPECT_TRUE(collector.replies.empty());
    EXPECT_EQ(app.m_ServerState.QueuedCount(), 1u);

    // The page stores the form under the edit's key.
    std::wstring form = pane.edit->GetFormText();
    // 9 is the length of "Change 3.". If the form did not contain that text, replace would throw,
    // so the edit cannot silently fail to happen.
    form.replace(form.find(L"Change 3."), 9, L"Edited in the sheet.");
    CCmd_SendSpec store;
    // The store borrows the edit's key. Without it the command would wait for a lock that is not
    // released until the sheet has closed.
    store.Init(0, false, false, key);
    ASSERT_TRUE(store.Run(CCmd_Describe::kChange, form));
    EXPECT_FALSE(store.GetError()) << Utf8FromWide(store.GetErrorText());
    EXPECT_EQ(store.GetNewChange(), 3);

    // Set before the sheet ends, because this is what the stub returns when the command asks for
    // the final text.
    sheet.edited = form;
    pane.edit->EndSpecDlg(CCmd_EditSpec::kIdOk);
    ASSERT_TRUE(bus.DispatchUntil([&] { return pane.closed != nullptr; }, seconds(5)));
    // The close message names the very command the pane owns, which is how a pane can tell which
    // edit has ended.
    EXPECT_EQ(pane.closed, pane.edit.get());
    EXPECT_EQ(pane.result, CCmd_EditSpec::kIdOk);
    EXPECT_EQ(pane.edit->GetSpecText(), form);
    EXPECT_TRUE(sheet.controlsGone);
    EXPECT_TRUE(collector.replies.empty());
    // The pane gives the key back: the queued command runs.
    pane.edit->ReleaseServerLock();
    ASSERT_TRUE(WaitForReplies(1));
    EXPECT_EQ(FinishServer(), 0) << Record();
    // The fetch comes first and the store second, the latter with -i because the form travels as
    // input and not as an argument.
    EXPECT_EQ(CallArgs("user-change")[0], (std::vector<std::string>{"-o", "3"}));
    EXPECT_EQ(CallArgs("user-change")[1], (std::vector<std::string>{"-i"}));
    bus.Unregister(paneId);
}

TEST_F(FormCommands, AFailedFetchOrAnUnbuildableFormShowsNoSheet)
{
    StartDepot(kChanges);
    EditingPane pane;
    guiplatform::TargetId paneId = bus.Register(&pane);
    auto* edit = new CCmd_EditSpec;
    edit->Init(paneId, true, true);
    // Change 99 does not exist, so the fetch fails. The pane still receives the command, with the
    // program's own message in place of the server's text.
    ASSERT_TRUE(edit->RunChange(99, false, false, false, false, false));
    ASSERT_TRUE(bus.DispatchUntil([&] { return pane.edit != nullptr; }, seconds(20)));
    EXPECT_TRUE(pane.edit->GetError());
    EXPECT_EQ(pane.edit->GetErrorText(), host.strings[IDS_FORMS_FETCH_FAILED]);
    // The second half: a form the sheet cannot build is discarded, and the command keeps no
    // pointer to it.
    sheet.buildable = false;
    EXPECT_FALSE(pane.edit->CreateSpecDlg(paneId));
    EXPECT_TRUE(sheet.discarded);
    EXPECT_EQ(pane.edit->GetSheet(), nullptr);
    // The pane releases the lock after a failure too. The server must then be idle, or later
    // commands would stay queued.
    pane.edit->ReleaseServerLock();
    EXPECT_FALSE(app.m_ServerState.IsBusy());
    bus.Unregister(paneId);
}

TEST_F(FormCommands, SubmitAnswersTheFormAndTheRenamedNumberWins)
{
    // The server is started at level 22 and the application told the same, since the command picks
    // its arguments by the level it believes in.
    StartDepot(kChanges, 2, {"--level", "22"});
    app.m_ServerState.m_ServerLevel = 22;
    CCmd_Describe fetch;
    fetch.Init(0, false);
    ASSERT_TRUE(fetch.Run(CCmd_Describe::kChange, L"3"));
    ASSERT_FALSE(fetch.GetError());
    std::filesystem::create_directories(root);
    app.SetClientRoot(WideFromUtf8(root));
    // One file really changes and the other equals its depot text, so the submit has something to
    // send and something to revert.
    std::ofstream(root + "/a.c") << "a changed\n";
    std::ofstream(root + "/b.c") << "b\n"; // unchanged: reverted
    CCmd_SendSpec submit;
    submit.Init(0, false);
    ASSERT_TRUE(submit.Run(CCmd_Describe::kChange, fetch.GetDescription(), true, false, true,
                           CCmd_SendSpec::kRevertUnchanged));
    EXPECT_FALSE(submit.GetError()) << Utf8FromWide(submit.GetErrorText());
    // The reply names the change twice, by its old number and by its new one. The new one is kept,
    // so later steps refer to a change that exists.
    EXPECT_EQ(submit.GetNewChange(), 5); // change 3 renamed change 5
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_EQ(CallArgs("user-submit")[0],
              (std::vector<std::string>{"-f", "revertunchanged+reopen", "-i"}));
    // The form went as the answer to the server's request for input.
    std::string record = Record();
    // The record writes a tab as %09, so this is the line "Change:", a tab and 3 from the form.
    EXPECT_NE(record.find("Change:%093"), std::string::npos) << record;
}

TEST_F(FormCommands, SubmitErrorsAndReplyLines)
{
    // A submit that could not connect still reads its lines as a submit.
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    CCmd_SendSpec submit;
    submit.Init(0, false);
    // No server answers and the result is ignored. The run is needed because it tells the command
    // that the lines fed in below belong to a submit.
    submit.Run(CCmd_Describe::kChange, L"", true);
    // Traced through the three lines: "created" sets 7, "renamed change 9" replaces it with 9, and
    // "updated" for change 9 leaves 9 in place.
    submit.OnOutputInfo(0, L"Change 7 created with 1 open file(s).", L"");
    EXPECT_EQ(submit.GetNewChange(), 7);
    submit.OnOutputInfo(0, L"Change 7 renamed change 9 and submitted.", L"");
    EXPECT_EQ(submit.GetNewChange(), 9);
    submit.OnOutputInfo(0, L"Change 9 updated.", L"");
    EXPECT_EQ(submit.GetNewChange(), 9);

    std::wstring failure = L"//depot/a.c - must resolve #3\nSubmit failed -- fix problems above "
                           L"then use 'qx submit -c 9'.";
    EXPECT_TRUE(submit.HandleSpecificError(failure, failure));
    EXPECT_TRUE(submit.GetError());
    // The cause on the first line is kept, and the closing advice to type a command is replaced by
    // the program's own wording.
    EXPECT_EQ(submit.GetErrorText(),
              L"//depot/a.c - must resolve #3\n" + host.strings[IDS_FORMS_SUBMIT_FAILED]);
    std::wstring badForm = L"Error in change specification.\nError detected at line 7.\nBad field.";
    // The second failure replaces the text of the first. The sentence with the line number is
    // dropped, and the heading and the reason stay.
    submit.HandleSpecificError(badForm, badForm);
    EXPECT_EQ(submit.GetErrorText(), L"Error in change specification.\nBad field.");
}

TEST(EditSpecJobs, QuoteJobsField)
{
    CCmd_EditSpec edit;
    // The first job's tab and # become " - ", and its double quotes become single ones, since the
    // entry itself is now wrapped in double quotes. In the second, "ignore" and the # are blanked
    // out. The # under Files must survive, as the change is limited to the Jobs field.
    edit.SetFormText(L"Change:\tnew\n\nJobs:\n\tjob1\t# fix the \"bug\"\n\tjob2 ignore\t# me\n\n"
                     L"Files:\n\t//depot/a.c\t# edit\n");
    EXPECT_TRUE(edit.QuoteJobsField());
    EXPECT_EQ(edit.GetFormText(), L"Change:\tnew\n\nJobs:\n\t\"job1 - fix the 'bug'\"\n"
                                  L"\t\"job2          me\"\n\n"
                                  L"Files:\n\t//depot/a.c\t# edit\n");
    // Without a Jobs field the form must come back unchanged, the # comment under Files included.
    CCmd_EditSpec plain;
    plain.SetFormText(L"Change:\tnew\n\nFiles:\n\t//depot/a.c\t# edit\n");
    plain.QuoteJobsField();
    EXPECT_EQ(plain.GetFormText(), L"Change:\tnew\n\nFiles:\n\t//depot/a.c\t# edit\n");
}

TEST_F(FormCommands, DeleteRefusals)
{
    // Refusals arrive by two routes, as ordinary output lines or as errors, and both must end as
    // an error with a status line. Advice to use -f is reworded for this program, while a refusal
    // that needs no rewording is shown as it came.
    struct Row
    {
        std::wstring text;
        bool info;
        int level;
        std::wstring shown;
    } rows[] = {
        {L"Can't delete branch rel owned by alice.", true, kStatusError,
         host.strings[IDS_FORMS_BRANCH_NOT_OWNED]},
        {L"User carl has file(s) open on 2 client(s) and can't be deleted.", true, kStatusError,
         host.strings[IDS_FORMS_USER_HAS_OPEN_FILES]},
        {L"Client 'ws' has files opened; use -f to force delete.", false, kStatusError,
         L"Client 'ws' has files opened; delete it with force, or revert its files first."},
        {L"Can't delete label rel; you don't own it.", false, kStatusError,
         L"Can't delete label rel; you don't own it."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Utf8FromWide(row.text));
        CCmd_Delete del;
        if (row.info)
            del.OnOutputInfo(0, row.text, row.text);
        else
            EXPECT_TRUE(del.HandleSpecificError(row.text, row.text));
        EXPECT_TRUE(del.GetError());
        bus.DispatchPending();
        EXPECT_TRUE(window.HasStatus(row.level, row.shown));
        // An empty completion message keeps a refused delete from being announced as done.
        EXPECT_TRUE(del.GetCompletionMsg().empty());
        // Cleared so that a row cannot pass on the status line of the row before it.
        window.status.clear();
    }
    // An unfamiliar text is declined and sets no error, which leaves it to the general handling.
    CCmd_Delete other;
    EXPECT_FALSE(other.HandleSpecificError(L"Something else.", L"Something else."));
    EXPECT_FALSE(other.GetError());
}
