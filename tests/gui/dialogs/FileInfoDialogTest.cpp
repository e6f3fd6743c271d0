// The file information dialog: its size forms, the openers' lines with
// their lock holder, Describe by the chosen line, the closing report to
// its owner and the modal start-up form, and the describe window it
// opens for an opener's changelist against the test server's demo depot.
#include "CFileInfoDlg.h"
#include "CQxListBox.h"
#include "CQxOperationDialogs.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace guiplatform;

namespace
{
// Searches depth first, so a list nested in a panel is found too. The first match wins, and null
// means there is none.
CQxListBox* ListOf(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* list = dynamic_cast<CQxListBox*>(child)) return list;
        if (CQxListBox* inner = ListOf(child)) return inner;
    }
    return nullptr;
}

wxString Field(wxWindow* dialog, uint32_t id)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CommandIds::ToWx(id)));
    return edit ? edit->GetValue() : wxString("<none>");
}

// SetSelection sends no event in wxWidgets, so the selection event is built and sent by hand;
// without it the dialog would not learn of the choice. A failed ASSERT in here leaves this
// function only, and the test goes on.
void Choose(CFileInfoDlg& dialog, int row)
{
    CQxListBox* list = ListOf(&dialog);
    ASSERT_NE(list, nullptr);
    list->SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(row);
    list->GetEventHandler()->ProcessEvent(event);
}

bool DescribeEnabled(CFileInfoDlg& dialog)
{
    wxWindow* button = dialog.FindWindow(CommandIds::ToWx(IDC_FILE_INFO_DESCRIBE));
    return button && button->IsEnabled();
}

// The owner frame plays the window that opens the dialog. The closing report reaches it over the
// message bus, and it counts the report and destroys the dialog the report names.
class FileInfoDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        bus = std::make_unique<WxMessageBus>();
        // The bus is current before a dialog exists, because the closing report is delivered
        // through it.
        MessageBus::SetCurrent(bus.get());
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Bind(wxEVT_QX_MESSAGE,
                    [this](QxMessageEvent& e)
                    {
                        if (e.GetMessage() != WM_FILE_INFO_CLOSED) return;
                        ++closed;
                        // The report carries the dialog's address in its LParam. A dialog made
                        // with new and closed by its button is destroyed here, so the test must
                        // not touch it after that.
                        reinterpret_cast<CFileInfoDlg*>(e.GetLParam())->DestroyWindow();
                    });
        owner->Show();
    }
    void TearDown() override
    {
        // Destroy on a frame is deferred, so PumpIdle lets it take place while the bus still
        // exists. The current pointer is cleared before the bus is freed, so it never points to a
        // dead one.
        owner->Destroy();
        PumpIdle();
        MessageBus::SetCurrent(nullptr);
        bus.reset();
        DialogsFixture::TearDown();
    }

    std::unique_ptr<WxMessageBus> bus;
    wxFrame* owner = nullptr;
    int closed = 0;
};
} // namespace

// Below 10,000 the bytes are shown as they are; from there on whole KB, rounded. 10000 / 1024 is
// 9.8 and gives 10 KB, 1234567 / 1024 is 1205.6 and gives 1,206 KB.
TEST(FileInfoSize, TheThreeForms)
{
    const struct
    {
        uint64_t size;
        const char* shown;
    } rows[] = {{9999, "9,999"},
                {10000, "10 KB"},
                {1234567, "1,206 KB"},
                {512, "512"},
                {1024ull * 1024 * 1024 * 5, "5,242,880 KB"}};
    for (const auto& r : rows)
        EXPECT_EQ(CFileInfoDlg::FormatSize(r.size), r.shown) << r.size;
}

TEST_F(FileInfoDialog, OpenersLockHolderAndDescribeByLine)
{
    // The demo's util.h as the depot pane fills the dialog: opened by ws
    // in the default changelist and by bob in change 8, bob holding the
    // lock.
    CQxFrameDialogs::FileInfo info;
    info.depotPath = L"//depot/src/util.h";
    info.clientPath = L"/ws/src/util.h";
    info.headRev = L"2";
    info.haveRev = L"2";
    info.headAction = L"edit";
    info.headChange = L"4";
    info.headType = L"text";
    info.headTime = L"2023/11/14 10:00:00";
    info.fileSize = L"12345";
    // The second line has leading spaces and the lock mark. The list must show it without either,
    // and the part before the dash becomes the lock holder.
    info.openers = {L"alice@ws - default change (edit)", L"  bob@bobws - Change 8 (edit) *locked*"};
    auto* dialog = new CFileInfoDlg(owner);
    // The fields are filled before Create, which builds the controls from them.
    CQxOperationDialogs::Fill(*dialog, info);
    ASSERT_TRUE(dialog->Create());
    PumpIdle();
    CQxListBox* list = ListOf(dialog);
    ASSERT_NE(list, nullptr);
    // Row 1 is read next, so a shorter list has to stop the test here.
    ASSERT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(list->GetString(1), "bob@bobws - Change 8 (edit)");
    EXPECT_EQ(Field(dialog, IDC_FILE_INFO_LOCKED_BY), "bob@bobws");
    // 12345 / 1024 is 12.06, so the rounding is to the nearest KB and not upwards.
    EXPECT_EQ(Field(dialog, IDC_FILE_INFO_SIZE), "12 KB");
    EXPECT_EQ(Field(dialog, IDC_FILE_INFO_DEPOT_PATH), "//depot/src/util.h");
    // No line is chosen yet, and the button must wait for one that names a numbered changelist.
    EXPECT_FALSE(DescribeEnabled(*dialog));
    Choose(*dialog, 0);
    // The first opener has the file in the default changelist. There is no number to describe, so
    // the button stays off even with a line chosen.
    EXPECT_TRUE(dialog->GetChangeText().empty());
    EXPECT_FALSE(DescribeEnabled(*dialog));
    Choose(*dialog, 1);
    EXPECT_EQ(dialog->GetChangeText(), "8");
    EXPECT_TRUE(DescribeEnabled(*dialog));
    PumpIdle();
    SaveScreenshot("file-info-dialog.png");

    // Minimised it shows its short caption, restored its own.
    const wxString caption = dialog->GetTitle();
    // The event is handed straight to the dialog, so the caption change does not depend on a
    // window manager that really minimises the window.
    wxIconizeEvent down(dialog->GetId(), true);
    dialog->ProcessWindowEvent(down);
    EXPECT_EQ(dialog->GetTitle(), LoadStringResource(IDS_FILE_INFO_MINIMIZED));
    wxIconizeEvent up(dialog->GetId(), false);
    dialog->ProcessWindowEvent(up);
    EXPECT_EQ(dialog->GetTitle(), caption);

    // Close tells the owner, which destroys it.
    DialogsFixture::Click(dialog, wxID_CANCEL);
    // The report may arrive some events after the click, so it is waited for. From here on the
    // dialog belongs to the owner's handler.
    EXPECT_TRUE(PumpUntil([&] { return closed == 1; }));
}

TEST_F(FileInfoDialog, TwoLockedLinesTakeTheLaterAndNoSizeHidesTheField)
{
    auto* dialog = new CFileInfoDlg(owner);
    // Two lines carry the lock mark and the last of them decides: bob@b1 replaces ann@a1, and the
    // third line, without a mark, leaves it alone.
    dialog->m_OpenedBy = {"ann@a1 - Change 3 (edit) *locked*", "bob@b1 - Change 4 (edit) *locked*",
                          "cid@c1 - Change 5 (edit)"};
    ASSERT_TRUE(dialog->Create());
    EXPECT_EQ(Field(dialog, IDC_FILE_INFO_LOCKED_BY), "bob@b1");
    wxWindow* size = dialog->FindWindow(CommandIds::ToWx(IDC_FILE_INFO_SIZE));
    ASSERT_NE(size, nullptr);
    // No size was set before Create, so the field is hidden together with its label instead of
    // standing empty.
    EXPECT_FALSE(size->IsShown());
    EXPECT_FALSE(dialog->FindWindow(CommandIds::ToWx(IDC_FILE_INFO_SIZE_LABEL))->IsShown());
    // Not closed through its button, so no report is made and the test destroys the dialog itself.
    dialog->DestroyWindow();
}

TEST_F(FileInfoDialog, ModalWithoutOwnerEndsAtCloseAndTellsNobody)
{
    // On the stack and without an owner: nobody is there to destroy it, so closing may only end
    // the modal loop.
    CFileInfoDlg dialog(nullptr);
    dialog.m_DepotPath = "//depot/README.txt";
    dialog.CallAfter([&] { DialogsFixture::Click(&dialog, wxID_CANCEL); });
    // The close button has the cancel id, yet the modal form answers IDOK.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // A report sent by mistake could still be waiting, so pending events are run before the count
    // is checked.
    PumpPending();
    EXPECT_EQ(closed, 0);
}

namespace
{
// The demo depot's server and a connection to it as alice on ws.
class FileInfoDescribe : public FileInfoDialog
{
protected:
    void SetUp() override
    {
        FileInfoDialog::SetUp();
        const std::string portFile = home + "/port";
        // The server writes the port it chose to portFile. StartTestServer gives that port back
        // and 0 for a failure, and pid is kept for TearDown.
        port = StartTestServer(
            {QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--demo", "--port-file", portFile},
            portFile, pid);
        ASSERT_NE(port, 0);
        setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        setenv("QXUSER", "alice", 1);
        setenv("QXCLIENT", "ws", 1);
        // Loaded again after the variables are set, so that the connection settings take them up.
        state->m_Settings.LoadSettings();
    }
    void TearDown() override
    {
        // The dialogs and the client state go first, while the server is still there to talk to.
        FileInfoDialog::TearDown();
        // The check matters: kill with pid 0 would signal the test's own process group. waitpid
        // then collects the ended child.
        if (pid)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        // The environment belongs to the whole process, so leftovers would reach the tests that
        // run after this one.
        for (const char* name : {"QXPORT", "QXUSER", "QXCLIENT"})
            unsetenv(name);
    }

    int port = 0;
    pid_t pid = 0;
};
} // namespace

TEST_F(FileInfoDescribe, DescribeOnAnOpenersLineOpensItsChangelist)
{
    // README.txt as the demo has it: opened by ws in change 5.
    auto* dialog = new CFileInfoDlg(owner);
    dialog->m_DepotPath = "//depot/README.txt";
    dialog->m_OpenedBy = {"alice@ws - Change 5 (edit)"};
    ASSERT_TRUE(dialog->Create());
    Choose(*dialog, 0);
    ASSERT_TRUE(DescribeEnabled(*dialog));
    DialogsFixture::Click(dialog, CommandIds::ToWx(IDC_FILE_INFO_DESCRIBE));
    // The window opens only when the server has answered, hence the longer wait of 15 seconds.
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetDescribeWindow() != nullptr; }, 15000));
    CSpecDescDlg* window = dialog->GetDescribeWindow();
    // Owned by the dialog, with the changelist's links.
    EXPECT_EQ(window->GetParent(), dialog);
    EXPECT_EQ(window->m_Subject, "5");
    const std::wstring text = window->GetText().ToStdWstring();
    std::vector<std::pair<int, std::wstring>> links;
    // A link's start and end are positions in the window's text with the end left out, so end -
    // start is its length. Each link is turned into its kind and its words for the comparison.
    for (const auto& link : window->GetLinks())
        links.emplace_back(link.kind, text.substr(link.start, link.end - link.start));
    // These have to be among the links; others are allowed, and their order does not count.
    const std::vector<std::pair<int, std::wstring>> expected = {
        {CQxDescribeLinks::kUser, L"alice"},
        {CQxDescribeLinks::kClient, L"ws"},
        {CQxDescribeLinks::kJob, L"job000002"},
        {CQxDescribeLinks::kPath, L"//depot/README.txt#1"}};
    for (const auto& e : expected)
        EXPECT_NE(std::find(links.begin(), links.end(), e), links.end()) << e.second << "\n"
                                                                         << text;
    // Its closing report goes to the dialog, which destroys it.
    window->Close();
    // Waiting for null shows that the dialog has dropped its pointer, so it is not left with the
    // address of a destroyed window.
    EXPECT_TRUE(PumpUntil([&] { return dialog->GetDescribeWindow() == nullptr; }));
    dialog->DestroyWindow();
}
