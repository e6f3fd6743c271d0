// The pending pane's move of files to another changelist and its change
// of their file type, through the frame's dialogs, against the test
// server: what the dialogs are offered and the one reopen each sends.
#include "CQxFrameDialogs.h"
#include "CommandIds.h"

#include "PendingFixture.h"

namespace
{
// Picks the move's target by its first word and answers the file type.
struct ScriptedDialogs : CQxFrameDialogs
{
    using CQxFrameDialogs::CQxFrameDialogs;
    // Notes what the pane offered, then looks in it for the scripted target. std::stoi reads just
    // the leading digits, so a choice that starts with "15 " sets io.number to 15. With no match
    // io.number keeps the value the pane passed in, and a negative one counts as a cancelled
    // dialog.
    bool RunMoveFiles(MoveTarget& io) override
    {
        offered = io.choices;
        offeredNew = bool(io.newChangelist);
        for (const std::wstring& c : io.choices)
            if (c.rfind(target, 0) == 0) io.number = std::stoi(c);
        return io.number >= 0;
    }
    bool RunFileType(const std::wstring& rowText, bool modifiersOnly,
                     std::wstring& newType) override
    {
        asked.push_back({rowText, modifiersOnly});
        newType = type;
        return true;
    }
    struct Asked
    {
        std::wstring text;
        bool mixed = false;
    };
    // The answers, set by a test before it sends its command. An empty target is a prefix of every
    // choice, so a test of the move has to set one.
    std::wstring target, type;
    std::vector<std::wstring> offered;
    bool offeredNew = false;
    std::vector<Asked> asked;
};

struct Move : PendingFixture
{
    // The dialogs are built on the frame, so Open comes first. The frame takes ownership; the
    // member dialogs is a plain pointer, good only while the frame keeps them.
    void Start()
    {
        Open();
        auto scripted = std::make_unique<ScriptedDialogs>(*frame);
        dialogs = scripted.get();
        frame->SetFrameDialogs(std::move(scripted));
        StartServer();
        Reload();
        ASSERT_TRUE(Settle());
    }
    bool Settle()
    {
        // An idle runner alone does not mean that its reply was handled, so the server state, the
        // lock and the event queue have to be quiet in the same check.
        return PumpUntil(
            [&]
            {
                return CQxCommandRunner::Get().Running() == 0 && !app.m_ServerState.IsBusy() &&
                       LockFree() && NoEventsPending();
            },
            20000);
    }
    void Command(uint32_t id)
    {
        wxCommandEvent event(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
        Tree()->GetEventHandler()->ProcessEvent(event);
    }
    void Select(std::initializer_list<wxTreeItemId> items)
    {
        Tree()->UnselectAll();
        for (const wxTreeItemId& item : items)
            Tree()->SetSelectState(item, true);
        // The selection is set without a click, so the anchor is given by hand. The list must hold
        // at least one item, as its first is read here.
        Tree()->Logic().m_hAnchor = Tree()->ToItem(*items.begin());
    }
    std::vector<std::vector<std::string>> Reopens()
    {
        // Goes through the whole record each time, so counts add up over a test: a later count of
        // 1 means that no further reopen was sent.
        std::vector<std::vector<std::string>> out;
        for (const auto& c : Sent())
            if (!c.empty() && c[0] == "reopen") out.push_back(c);
        return out;
    }
    static bool Has(const std::vector<std::string>& args, const std::string& word)
    {
        return std::find(args.begin(), args.end(), word) != args.end();
    }
    ScriptedDialogs* dialogs = nullptr;
};
} // namespace

TEST_F(Move, SelectedFilesMoveToTheChosenChangelistByOneReopen)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    const wxTreeItemId b = tree->FindFileItem(L"//depot/b.txt");
    const wxTreeItemId added = tree->FindFileItem(L"//depot/new.txt");
    ASSERT_TRUE(b.IsOk() && added.IsOk());
    Select({b, added});
    // The trailing space ends the number, so "15 " cannot match a choice such as "150 ".
    dialogs->target = L"15 ";
    Command(ID_PENDING_MOVE_FILES);
    ASSERT_TRUE(Settle());
    // Every other own changelist and a new one, never the files' own one.
    EXPECT_EQ(std::count_if(dialogs->offered.begin(), dialogs->offered.end(),
                            [](const std::wstring& c) { return c.rfind(L"Default", 0) == 0; }),
              0);
    EXPECT_TRUE(dialogs->offeredNew) << "the new changelist's entry can make one";
    EXPECT_EQ(std::count_if(dialogs->offered.begin(), dialogs->offered.end(),
                            [](const std::wstring& c) { return c.rfind(L"12 ", 0) == 0; }),
              1);
    const auto reopens = Reopens();
    ASSERT_EQ(reopens.size(), 1u);
    EXPECT_TRUE(Has(reopens[0], "15"));
    EXPECT_TRUE(Has(reopens[0], "//depot/b.txt"));
    EXPECT_TRUE(Has(reopens[0], "//depot/new.txt"));
    ASSERT_TRUE(PumpUntil([&] { return Tree()->FindFileItem(L"//depot/b.txt").IsOk(); }, 10000));
    // The file is looked up again by its path, so the check does not lean on an item id taken
    // before the move.
    EXPECT_EQ(
        Tree()->GetChangeNumber(Tree()->GetItemParent(Tree()->FindFileItem(L"//depot/b.txt"))), 15);

    // A cancelled choice sends nothing.
    dialogs->target = L"nothing";
    // No choice starts with this target, so the number stays as the pane set it and the dialog
    // reports a cancel.
    Select({Tree()->FindFileItem(L"//depot/b.txt")});
    Command(ID_PENDING_MOVE_FILES);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Reopens().size(), 1u);
}

TEST_F(Move, TheFileTypeIsAskedWithTheFilesTextAndReopensThemAll)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    const wxTreeItemId b = tree->FindFileItem(L"//depot/b.txt");
    const wxTreeItemId added = tree->FindFileItem(L"//depot/new.txt");
    // The default changelist itself is no file.
    Select({tree->m_DefaultItem});
    Command(ID_PENDING_FILE_TYPE);
    // The refusal is a message box, and it comes before the file type dialog is reached.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(wxString(boxes[0]), guiplatform::LoadStringResource(IDS_PENDING_FILE_TYPE_NOT_FILE));
    EXPECT_TRUE(dialogs->asked.empty());

    Select({b, added});
    dialogs->type = L"binary+x";
    Command(ID_PENDING_FILE_TYPE);
    ASSERT_TRUE(Settle());
    // Two files are selected but the question comes once, with the text of the first.
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].text.rfind(L"//depot/b.txt", 0), 0u) << dialogs->asked[0].text;
    const auto reopens = Reopens();
    ASSERT_EQ(reopens.size(), 1u);
    EXPECT_TRUE(Has(reopens[0], "-t"));
    EXPECT_TRUE(Has(reopens[0], "binary+x"));
    EXPECT_TRUE(Has(reopens[0], "//depot/b.txt"));
    EXPECT_TRUE(Has(reopens[0], "//depot/new.txt")) << "a file opened for add too";
    // Without -c the files stay in the changelist they are in.
    EXPECT_FALSE(Has(reopens[0], "-c"));
}
