// The depot tree's services without a server: bookmark placement, the
// opened states the pending pane hands over, the extension lists, the
// read-only copies and the choice of the program a view starts (through
// a recording launcher: no real program ever starts here).
#include "DepotModelFixture.h"

#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "UserProgram.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace
{
using Slots = std::vector<CDepotTreeCtrl::BookmarkSlot>;

// Slots from a picture: "-" empty, "H:name" a heading, else an entry.
Slots Picture(const std::vector<std::wstring>& cells)
{
    Slots slots;
    for (const std::wstring& cell : cells)
    {
        // An empty cell becomes a default slot: no text and no heading flag. Cells turns that same
        // state back into "-", so a picture survives the round trip and the two lists can be
        // compared.
        if (cell == L"-")
            slots.push_back({});
        else if (cell.rfind(L"H:", 0) == 0)
            slots.push_back({cell.substr(2), true});
        else
            slots.push_back({cell, false});
    }
    return slots;
}

// Turns slots back into a picture, so a failed comparison prints readable cells. Only a slot with
// neither text nor heading flag counts as empty; a heading without text still shows as "H:".
std::vector<std::wstring> Cells(const Slots& slots)
{
    std::vector<std::wstring> out;
    for (const auto& s : slots)
        out.push_back(s.text.empty() && !s.subMenu ? L"-" : (s.subMenu ? L"H:" : L"") + s.text);
    return out;
}
} // namespace

TEST(DepotBookmarks, PlacementTable)
{
    using R = CDepotTreeCtrl::BookmarkResult;
    // One row: the slots before, the expected result for adding "//new", and the slots after. The
    // entry after the heading shows the shift: in {H:menu, x, -, y} the first empty slot from the
    // heading on is 2, so cells 0 and 1 each move down one, y keeps slot 3 and slot 0 becomes
    // free.
    struct Case
    {
        std::vector<std::wstring> before;
        R result;
        std::vector<std::wstring> after;
    } cases[] = {
        // Already a bookmark: nothing changes.
        {{L"//a", L"//new", L"-"}, CDepotTreeCtrl::kBookmarkDuplicate, {L"//a", L"//new", L"-"}},
        // No heading: the first empty slot.
        {{L"//a", L"-", L"//b", L"-"},
         CDepotTreeCtrl::kBookmarkStored,
         {L"//a", L"//new", L"//b", L"-"}},
        // A heading in slot 5 moves to slot 6; the new entry takes slot 5.
        {{L"0", L"1", L"2", L"3", L"4", L"H:menu", L"-", L"-"},
         CDepotTreeCtrl::kBookmarkStored,
         {L"0", L"1", L"2", L"3", L"4", L"//new", L"H:menu", L"-"}},
        // The move stops at the first empty slot: the entry after it stays.
        {{L"H:menu", L"x", L"-", L"y"},
         CDepotTreeCtrl::kBookmarkStored,
         {L"//new", L"H:menu", L"x", L"y"}},
        // An empty slot only above the heading: nothing may fall off the end.
        {{L"-", L"H:menu", L"x"}, CDepotTreeCtrl::kBookmarkFull, {L"-", L"H:menu", L"x"}},
        // Every slot used.
        {{L"a", L"b"}, CDepotTreeCtrl::kBookmarkFull, {L"a", L"b"}},
    };
    for (const Case& c : cases)
    {
        // PlaceBookmark works on the vector it is given, so each row gets its own slots and the
        // picture in before stays as written.
        Slots slots = Picture(c.before);
        EXPECT_EQ(CDepotTreeCtrl::PlaceBookmark(slots, L"//new"), c.result) << c.before.size();
        // Checked for the refusals too: a duplicate or full result must leave the slots exactly as
        // they were, with no half-done shift.
        EXPECT_EQ(Cells(slots), c.after);
    }
}

// Replaces the two ways out of the tree's viewer code, starting programs and showing message
// boxes, with recorders. Tests then compare what would have been started or asked.
struct DepotServices : DepotModelFixture
{
    void SetUp() override
    {
        // The base class goes first because home and app, used right below, come from it.
        DepotModelFixture::SetUp();
        temp = home + "/temp";
        app.m_Settings.SetTempFiles(wxString(temp).ToStdWstring());
        // The first hook stands for starting a program, the second for asking the desktop about
        // its editor. Both capture this fixture, so they must not stay installed after the test.
        platform::SetUserProgramHooks({[this](const platform::UserProgram& p)
                                       {
                                           // Recorded before the result is returned, so a start
                                           // that fails still counts as an attempt.
                                           started.push_back(p);
                                           return startResult;
                                       },
                                       [this](const std::vector<std::string>& argv)
                                       {
                                           queries.push_back(argv);
                                           // The same answer is given whatever the query asks; an
                                           // empty string plays a desktop without a plain-text
                                           // editor.
                                           return desktopEditor;
                                       }});
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text.ToStdWstring());
                // No is the standing answer, so a question never leads on to picking another
                // viewer. A test that needs another button installs its own hook over this one.
                return int(guiplatform::IDNO);
            });
    }
    void TearDown() override
    {
        // The hooks go before the base class tears down, since their lambdas still point into this
        // object.
        platform::SetUserProgramHooks();
        guiplatform::SetMessageBoxHook(nullptr);
        DepotModelFixture::TearDown();
    }
    std::string Write(const std::string& name, const std::string& content, mode_t mode = 0644)
    {
        const std::string path = home + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the mode is changed or anyone reads it.
        std::ofstream(path) << content;
        // Set explicitly because a newly created file gets its mode from the umask and never an
        // execute bit; 0755 files need this call.
        chmod(path.c_str(), mode);
        return path;
    }
    // Launches the viewer on path and returns the argv started.
    std::vector<std::string> Launch(const std::string& path, bool text, bool edit,
                                    const std::wstring& viewer = L"SHELLEXEC",
                                    const std::wstring& type = L"")
    {
        // Emptied first so that the value returned can only come from this launch, even when a
        // test launches many times.
        started.clear();
        // The whole view state is reset, so no field of an earlier launch decides this one.
        tree->m_View = {};
        tree->m_View.viewer = viewer;
        tree->m_View.viewPath = wxString::FromUTF8(path).ToStdWstring();
        tree->m_View.text = text;
        tree->m_View.edit = edit;
        tree->m_View.fileType = type;
        tree->LaunchViewer();
        // With several attempts the last one is returned. An empty list means that no program was
        // tried at all.
        return started.empty() ? std::vector<std::string>() : started.back().argv;
    }

    std::string temp;
    std::vector<platform::UserProgram> started;
    std::vector<std::vector<std::string>> queries;
    std::vector<std::wstring> boxes;
    // What the start hook returns: 0 for a started program, otherwise an errno value such as
    // ENOENT.
    int startResult = 0;
    // The desktop's name for its editor, with the suffix; the launch test expects the name without
    // ".desktop" on the gtk-launch command line.
    std::string desktopEditor = "org.example.Editor.desktop";
};

TEST_F(DepotServices, FileStatesUpdateShownItemsAndKeepCopies)
{
    tree->ClearTree();
    // The folder goes in marked as loaded, and a.c is added below it by hand, so the tree shows
    // exactly one file.
    tree->InsertTreeItem("//d", CDepotTreeCtrl::kImageDepot, CDepotTreeCtrl::kLoaded,
                         tree->GetRootItem());
    auto shown = std::make_unique<CQxFileStats>();
    shown->m_DepotPath = L"//d/a.c";
    shown->m_HaveRev = shown->m_HeadRev = 1;
    shown->m_HeadType = L"text";
    // The tree takes over the record here and shown is null afterwards; the checks below look the
    // record up through its item instead.
    tree->AddFileItem(std::move(shown));

    // These records live on the test's stack and go over as plain pointers, so the tree may not
    // take ownership of them.
    CQxFileStats edit, added, addedAgain, unseen;
    edit.m_DepotPath = L"//d/a.c";
    edit.m_MyOpenAction = CQxFileStats::kActionEdit;
    edit.m_OpenChangeNum = 7;
    edit.m_HeadType = L"text+k";
    // Two reports of the same add, both naming only the other user's action; they are sent in
    // separate calls so that the second meets an already kept state.
    added.m_DepotPath = addedAgain.m_DepotPath = L"//d/new.c";
    added.m_OtherOpenAction = addedAgain.m_OtherOpenAction = CQxFileStats::kActionAdd;
    added.m_OtherUsers = addedAgain.m_OtherUsers = L"bob@other";
    unseen.m_DepotPath = L"//d/deep/b.c";
    unseen.m_MyOpenAction = CQxFileStats::kActionEdit;
    tree->OnDepotFileStates({&edit, &added, &unseen});
    tree->OnDepotFileStates({&addedAgain});

    // Looked up anew: the update must reach the record behind the visible item, not just the kept
    // states.
    const CQxFileStats* record = tree->GetFileRecord(tree->FindFileItem("//d/", "a.c"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_MyOpenAction, CQxFileStats::kActionEdit);
    EXPECT_EQ(record->m_OpenChangeNum, 7);
    EXPECT_EQ(record->m_HeadType, L"text+k");
    // The file the tree does not show only joins the kept states; a
    // second add of one path merges into the first.
    EXPECT_FALSE(tree->FindFileItem("//d/deep/", "b.c").IsOk());
    // Four reports for three paths make three states. This has to stop the test when it fails,
    // because index 1 is read next.
    ASSERT_EQ(tree->m_OpenedStates.size(), 3u);
    // Neither report of new.c set the own action, yet the merged state is expected to carry add
    // there as well as in the other user's field.
    EXPECT_EQ(tree->m_OpenedStates[1]->m_MyOpenAction, CQxFileStats::kActionAdd);
    EXPECT_EQ(tree->m_OpenedStates[1]->m_OtherOpenAction, CQxFileStats::kActionAdd);
}

TEST_F(DepotServices, ExtensionLists)
{
    app.m_Settings.SetUseTempForExts(L"htm,html,exe");
    app.m_Settings.SetUseOpenForEditExts(L"doc,Xls");
    // "ht" and "tml" occur inside "htm,html", so a plain substring search would wrongly accept
    // them; entries must match whole. "HTM" fails because this list is compared with case.
    const std::pair<const char*, bool> temp[] = {
        {"/w/a.htm", true},  {"/w/a.html", true}, {"/w/a.ht", false}, {"/w/a.tml", false},
        {"/w/a.HTM", false}, {"/w/a.", false},    {"/w/a", false},    {"/w/x.exe", true}};
    for (const auto& [path, expected] : temp)
        EXPECT_EQ(tree->IsTempViewExtension(path), expected) << path;
    // Here case is treated unevenly: "DOC" matches the entry "doc", but "xls" does not match
    // "Xls". Only the extension asked about is lowered, so an entry with capitals matches nothing.
    const std::pair<const char*, bool> open[] = {
        {"doc", true}, {"DOC", true}, {"xls", false}, {"do", false}, {"", false}};
    for (const auto& [ext, expected] : open)
        EXPECT_EQ(tree->ExtensionInOpenForEditList(ext), expected) << ext;
}

TEST_F(DepotServices, CopyNamesStayOneComponent)
{
    // Both separators cut the name, whatever the platform, and the last piece is kept. An empty
    // piece, "." or ".." becomes "_", as do control characters and the characters : * ? inside a
    // name. The control-character literal is split because a hex escape would otherwise swallow
    // the b and c after it.
    const std::pair<std::wstring, std::wstring> names[] = {
        {L"//depot/dir/file.c", L"file.c"},
        {L"C:\\ws\\..\\..\\etc\\passwd", L"passwd"},
        {L"evil\\..", L"_"},
        {L".", L"_"},
        {L"a\x01"
         L"b\x7f"
         L"c",
         L"a_b_c"},
        {L"x:y*z?.txt", L"x_y_z_.txt"},
        {L"dir/", L"_"}};
    for (const auto& [name, expected] : names)
        EXPECT_EQ(CDepotTreeCtrl::CopyNamePart(name), expected) << wxString(name);
}

TEST_F(DepotServices, ReadOnlyCopiesNumberedAndNeverExecutable)
{
    // The source has its execute bits set, so the copy's mode shows that they are not carried
    // over.
    const std::string source = Write("tool.sh", "#!/bin/sh\necho hi\n", 0755);
    const std::wstring folder = wxString(temp).ToStdWstring();
    // The copier calls this with a number and uses the name it gets back, counting up from 0 until
    // a name is free.
    auto name = [](int n) { return L"ReadOnly-" + std::to_wstring(n) + L"-Rev-3-tool.sh"; };
    std::wstring first, second;
    ASSERT_EQ(
        CDepotTreeCtrl::MakeReadOnlyCopy(wxString(source).ToStdWstring(), folder, name, first),
        CDepotTreeCtrl::kCopyMade);
    // The same call again: number 0 is now taken on disk, so the copy must move on to 1 instead of
    // overwriting the first.
    ASSERT_EQ(
        CDepotTreeCtrl::MakeReadOnlyCopy(wxString(source).ToStdWstring(), folder, name, second),
        CDepotTreeCtrl::kCopyMade);
    EXPECT_EQ(first, folder + L"/ReadOnly-0-Rev-3-tool.sh");
    EXPECT_EQ(second, folder + L"/ReadOnly-1-Rev-3-tool.sh");
    struct stat st;
    ASSERT_EQ(stat(wxString(second).utf8_str(), &st), 0);
    // The mask drops the file type bits. What remains is read for all, with neither write nor
    // execute for anyone.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    std::ifstream in(wxString(second).utf8_str());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "#!/bin/sh\necho hi\n");

    std::wstring none;
    // A missing source has its own result, apart from the case below where no usable name is
    // found.
    EXPECT_EQ(CDepotTreeCtrl::MakeReadOnlyCopy(folder + L"/missing", folder, name, none),
              CDepotTreeCtrl::kCopySourceMissing);
    // Names that would leave the folder are never tried.
    EXPECT_EQ(CDepotTreeCtrl::MakeReadOnlyCopy(
                  wxString(source).ToStdWstring(), folder,
                  [](int n)
                  { return n % 2 ? std::wstring(L"..") : L"../up-" + std::to_wstring(n); },
                  none),
              CDepotTreeCtrl::kCopyNoName);
    // The first name offered, for n = 0, is "../up-0". Seen from the temporary folder that is up-0
    // directly in home, so this is where an escaped copy would have landed.
    EXPECT_FALSE(std::ifstream(home + "/up-0").good());
}

TEST_F(DepotServices, CopyContentReportsAFullDisk)
{
    const std::string source = Write("big.txt", std::string(1 << 16, 'x'));
    const int in = open(source.c_str(), O_RDONLY);
    // A Linux device on which writes fail with ENOSPC, which gives a full disk without filling
    // one.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(in, 0);
    ASSERT_GE(full, 0);
    // The result is the errno value itself. Both descriptors stay the caller's, so the test closes
    // them below.
    EXPECT_EQ(CDepotTreeCtrl::CopyFileContent(in, full), ENOSPC);
    close(in);
    close(full);
}

TEST_F(DepotServices, ViewerChoiceNeverRunsAProgramFile)
{
    // A name of its own for the editor, so the expected command lines tell the editor and the
    // desktop's opener apart.
    app.m_Settings.SetEditApp(L"myedit");
    const std::string readme = Write("README.txt", "read me\n");
    const std::string exe = Write("setup.exe", "MZ\x90");
    const std::string bat = Write("run.bat", "echo\r\n");
    // Neither the name nor the mode marks this as a program; only its first two characters do.
    const std::string script = Write("tool", "#!/bin/sh\n");
    const std::string entry = Write("demo.desktop", "[Desktop Entry]\n");
    // Split after the escape because E is a hex digit and would be read as part of it.
    const std::string elf = Write("prog", "\x7f"
                                          "ELF....");
    // The opposite case: harmless-looking name and content, but the execute bits are set.
    const std::string plain = Write("data", "x", 0755);
    const std::string source = Write("main.c", "int x;\n");
    const std::string notes = Write("notes", "plain\n");
    using V = std::vector<std::string>;
    // Most rows carry one sign of a program: the extension, the first bytes, the mode bits or the
    // +x file type. One sign is enough to send the file to the editor instead of the desktop's
    // opener; README.txt appears both with and without +x to show it.
    struct Case
    {
        std::string path;
        bool text, edit;
        std::wstring type;
        V expected;
    } cases[] = {
        {readme, true, false, L"text", {"xdg-open", readme}},
        {exe, false, false, L"binary", {"myedit", exe}},
        {bat, true, false, L"text", {"myedit", bat}},
        {script, true, false, L"text", {"myedit", script}},
        {entry, true, false, L"text", {"myedit", entry}},
        {elf, false, false, L"binary", {"myedit", elf}},
        {plain, false, false, L"binary", {"myedit", plain}},
        {readme, true, false, L"text+x", {"myedit", readme}},
        // An edit of a text file goes to the editor.
        {source, true, true, L"text", {"myedit", source}},
        // No extension: the name as it stands, never "name.".
        {notes, true, false, L"text", {"xdg-open", notes}},
        {notes, true, true, L"text", {"myedit", notes}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Launch(c.path, c.text, c.edit, L"SHELLEXEC", c.type), c.expected) << c.path;

    // The user's own viewer gets the file as its argument.
    EXPECT_EQ(Launch(exe, false, false, L"hexview"), (V{"hexview", exe}));
    // An association of the extension wins over the desktop.
    app.m_Settings.SetAssociation(L"c", L"cview");
    // The same file without an edit request would otherwise go to the opener; the association for
    // "c" now decides first.
    EXPECT_EQ(Launch(source, true, false), (V{"cview", source}));
    // Listed to be opened for edit: the desktop's opener.
    app.m_Settings.SetUseOpenForEdit(1);
    app.m_Settings.SetUseOpenForEditExts(L"txt");
    // Without the list this would reach myedit, as the text edits in the table do.
    EXPECT_EQ(Launch(readme, true, true), (V{"xdg-open", readme}));
    // An editor that is the desktop's opener never gets a program file:
    // the desktop's plain-text editor does.
    unsetenv("VISUAL");
    // With VISUAL removed, the environment of the run cannot supply another editor in place of
    // this setting.
    app.m_Settings.SetEditApp(L"notepad");
    EXPECT_EQ(Launch(exe, false, false), (V{"gtk-launch", "org.example.Editor", exe}));
    // The desktop now names no editor either. With nothing left that may take the program file,
    // nothing starts and the user is told which file it was.
    desktopEditor.clear();
    EXPECT_TRUE(Launch(exe, false, false).empty());
    // The count covers the whole test, so it also shows that none of the launches before this one
    // put up a box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(wxString(exe).ToStdWstring()), std::wstring::npos);
}

TEST_F(DepotServices, FailedStartAsksThenTakesTheChosenViewer)
{
    // Nothing starts: the question is asked once, No ends the view.
    startResult = ENOENT;
    const std::string readme = Write("README.txt", "read me\n");
    // The returned command line is not needed; the attempts themselves are counted from the
    // recorder.
    Launch(readme, true, false);
    EXPECT_EQ(started.size(), 2u); // the opener, then the editor
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(DepotServices, HandedInPathsViewThroughACopyInTheTemporaryFolder)
{
    // A name that holds the other kind of separator stays one name here.
    const std::string source = Write("a\\..\\..\\notes.txt", "n\n");
    // The messages below carry the address of this string, so it must outlive each Send. The
    // results are checked straight after, without pumping events.
    const std::wstring path = wxString::FromUTF8(source).ToStdWstring();
    auto* bus = guiplatform::MessageBus::Current();
    bus->Send(tree->GetBusTarget(), WM_DEPOT_VIEW_TEXT_FILE, reinterpret_cast<uintptr_t>(&path),
              10);
    ASSERT_EQ(started.size(), 1u);
    // The backslashes are ordinary characters in the file's name on this platform, but the copy's
    // name keeps only the part after the last one, so it cannot climb out of the temporary folder.
    EXPECT_EQ(started[0].argv,
              (std::vector<std::string>{"xdg-open", temp + "/ReadOnly-0-Rev-Integ-notes.txt"}));
    // An edit request opens the file itself, in the editor for text.
    app.m_Settings.SetEditApp(L"myedit");
    bus->Send(tree->GetBusTarget(), WM_DEPOT_EDIT_TEXT_FILE, reinterpret_cast<uintptr_t>(&path),
              10);
    // The recorder is not emptied between the messages here, so the counts add up: one view, one
    // edit, and no third entry for the refused choice.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].argv, (std::vector<std::string>{"myedit", source}));
    // Choices other windows may not make do nothing.
    bus->Send(tree->GetBusTarget(), WM_DEPOT_VIEW_OTHER_FILE, reinterpret_cast<uintptr_t>(&path),
              7);
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(DepotServices, EditOfAStaleFileAsksFirstDeletedHeadOnlyBeeps)
{
    tree->ClearTree();
    tree->InsertTreeItem("//d", CDepotTreeCtrl::kImageDepot, CDepotTreeCtrl::kLoaded,
                         tree->GetRootItem());
    // stale.c has revision 1 of 2, while gone.c is deleted at head and not synced at all.
    for (const wchar_t* name : {L"//d/stale.c", L"//d/gone.c"})
    {
        auto f = std::make_unique<CQxFileStats>();
        f->m_DepotPath = name;
        f->m_ClientPath = wxString(home + "/" + wxString(name).AfterLast('/')).ToStdWstring();
        f->m_HaveRev = 1;
        f->m_HeadRev = 2;
        f->m_HeadType = L"text";
        if (wxString(name).Contains("gone"))
            f->m_HeadAction = CQxFileStats::kActionDelete, f->m_HaveRev = 0;
        tree->AddFileItem(std::move(f));
    }
    // Takes the place of the fixture's hook, which would answer No; Cancel must end the edit
    // before any sync.
    guiplatform::SetMessageBoxHook(
        [this](const wxString& text, const wxString&, unsigned)
        {
            boxes.push_back(text.ToStdWstring());
            return int(guiplatform::IDCANCEL);
        });
    tree->m_View = {};
    tree->m_View.viewItem = tree->FindFileItem("//d/", "stale.c");
    tree->m_View.edit = true;
    tree->ViewWithAssociation();
    ASSERT_EQ(boxes.size(), 1u);
    // Compared with the resource string, so it is surely the sync question and not some other box.
    EXPECT_EQ(boxes[0],
              guiplatform::LoadStringResource(IDS_DEPOT_ASK_SYNC_BEFORE_EDIT).ToStdWstring());
    // Cancel: no command, no program.
    EXPECT_FALSE(app.m_ServerState.IsBusy());
    EXPECT_TRUE(started.empty());

    tree->m_View.viewItem = tree->FindFileItem("//d/", "gone.c");
    tree->m_View.edit = false;
    tree->ViewWithAssociation();
    // Still the one box from the stale file: the deleted head is turned down without a question.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(started.empty());
}
