// The favorite connection form: the entry taken apart and put together
// (quoted ports, a client without a user, the refusals), and the window:
// a refused entry keeps it open, the add-current form starts in the
// description with the submenu choice off.
#include "CFavEditDlg.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"

#include <gtest/gtest.h>

#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

using namespace guiplatform;

// Both static functions are checked here without a window. SplitEntry reads the stored form: port,
// client and user parted by spaces, then a tab and the description. Quotes let a port hold a
// space, so "my host:1666" ws alice gives the port my host:1666, and a part that is absent comes
// back as empty text. ComposeEntry goes the other way and can refuse what was typed.
TEST(FavEditEntry, SplitAndComposeRoundTheStoredForm)
{
    struct Row
    {
        std::wstring entry;
        CFavEditDlg::Connection split;
    } splits[] = {
        {L"tcp:1666 ws alice\tMain server", {L"tcp:1666", L"ws", L"alice", L"Main server"}},
        {L"\"my host:1666\" ws alice", {L"my host:1666", L"ws", L"alice", L""}},
        {L"tcp:1666 ws", {L"tcp:1666", L"ws", L"", L""}},
        {L"tcp:1666", {L"tcp:1666", L"", L"", L""}},
        {L"\"my host:1666\"\tx", {L"my host:1666", L"", L"", L"x"}},
    };
    for (const Row& r : splits)
    {
        // Each message carries r.entry, since the four checks run in a loop and a bare line number
        // would not tell which row failed.
        const CFavEditDlg::Connection c = CFavEditDlg::SplitEntry(r.entry);
        EXPECT_EQ(c.port, r.split.port) << r.entry;
        EXPECT_EQ(c.client, r.split.client) << r.entry;
        EXPECT_EQ(c.user, r.split.user) << r.entry;
        EXPECT_EQ(c.description, r.split.description) << r.entry;
    }
    struct Compose
    {
        // The text as typed, spaces around it included: " tcp:1666 " must come out as tcp:1666. A
        // port typed with its quotes must not be quoted a second time.
        CFavEditDlg::Connection boxes;
        // The string resource of the refusal, or 0 when the entry is accepted. A user box with a
        // blank client box is refused, because the stored form knows the user only by its place
        // after the client.
        uint32_t refused;
        std::wstring entry;
    } composes[] = {
        {{L" tcp:1666 ", L" ws ", L"alice ", L" Main "}, 0, L"tcp:1666 ws alice\tMain"},
        {{L"my host:1666", L"ws", L"alice", L""}, 0, L"\"my host:1666\" ws alice"},
        {{L"\"my host:1666\"", L"ws", L"", L""}, 0, L"\"my host:1666\" ws"},
        {{L"tcp:1666", L"", L"", L""}, 0, L"tcp:1666"},
        {{L"tcp@1666", L"ws", L"alice", L""}, IDS_FAVORITE_BAD_PORT, L""},
        {{L"tcp:1666#2", L"ws", L"alice", L""}, IDS_FAVORITE_BAD_PORT, L""},
        {{L"tcp:1666", L" ", L"alice", L""}, IDS_FAVORITE_USER_WITHOUT_CLIENT, L""},
    };
    for (const Compose& c : composes)
    {
        // Fresh for each row, so a refused row, which expects empty text, also shows that a
        // refusal leaves no half-built entry behind.
        std::wstring entry;
        EXPECT_EQ(CFavEditDlg::ComposeEntry(c.boxes, entry), c.refused) << c.boxes.port;
        EXPECT_EQ(entry, c.entry) << c.boxes.port;
    }
}

namespace
{
class FavEditDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // Without the hook a refusal would open a real message box and the test would wait on it.
        // The lambda keeps this, so the hook may not outlive the fixture.
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                shown.push_back(text.ToStdWstring());
                return IDOK;
            });
    }
    void TearDown() override
    {
        // The hook goes first, while the fixture it points to is still whole.
        SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
    // Gives null when the id is missing or belongs to another kind of control, so a test asserts
    // on one box before it uses them.
    static wxTextCtrl* Text(wxWindow* dialog, uint32_t id)
    {
        return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CommandIds::ToWx(id)));
    }
    std::vector<std::wstring> shown;
};
} // namespace

// The entry is taken apart into the boxes, one refusal is provoked by emptying the client, and the
// corrected boxes are composed again when OK is accepted.
TEST_F(FavEditDialog, TheAddCurrentFormRefusesAUserWithoutClientAndStaysOpen)
{
    CFavEditDlg dialog(nullptr);
    dialog.SetEntry(L"\"my host:1666\" ws alice");
    dialog.SetMode(CFavEditDlg::kNoSubMenu);
    dialog.SetFocusDescription(true);
    bool ran = false;
    // DoModal blocks, so the steps are queued before it and run inside its loop, once the window
    // is up.
    dialog.CallAfter(
        [&]
        {
            ran = true;
            // A failed ASSERT returns from the innermost function only. With the checks in a
            // lambda of their own, the lines after it still run and the dialog closes.
            [&]
            {
                ASSERT_NE(Text(&dialog, IDC_FAV_EDIT_PORT), nullptr);
                EXPECT_EQ(Text(&dialog, IDC_FAV_EDIT_PORT)->GetValue(), "my host:1666");
                EXPECT_EQ(Text(&dialog, IDC_FAV_EDIT_USER)->GetValue(), "alice");
                EXPECT_FALSE(
                    dialog.FindWindow(CommandIds::ToWx(IDC_FAV_EDIT_SUBMENU))->IsEnabled());
                // Focus can arrive some events after the window is shown, hence a wait of up to
                // 5000 ms in place of a direct check.
                EXPECT_TRUE(PumpUntil(
                    [&]
                    { return wxWindow::FindFocus() == Text(&dialog, IDC_FAV_EDIT_DESCRIPTION); },
                    5000));
                Text(&dialog, IDC_FAV_EDIT_DESCRIPTION)->SetValue("Build server");
                SaveScreenshot("quorl-fav-edit.png", &dialog);
                // The client emptied: refused, the dialog stays.
                Text(&dialog, IDC_FAV_EDIT_CLIENT)->SetValue("");
                Click(&dialog, wxID_OK);
                EXPECT_TRUE(dialog.IsModal());
                EXPECT_EQ(shown,
                          std::vector<std::wstring>{
                              LoadStringResource(IDS_FAVORITE_USER_WITHOUT_CLIENT).ToStdWstring()});
                Text(&dialog, IDC_FAV_EDIT_CLIENT)->SetValue("ws2");
            }();
            Click(&dialog, wxID_OK);
            // Reached with the dialog still open only if OK was refused again; ending it here
            // turns a hang into a wrong DoModal result.
            if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
        });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    // The port gets its quotes back because of its space, ws2 takes the place of ws, and the
    // description follows a tab.
    EXPECT_EQ(dialog.GetEntry(), L"\"my host:1666\" ws2 alice\tBuild server");
    EXPECT_FALSE(dialog.IsSubMenuChosen());
}

TEST_F(FavEditDialog, ASubmenuTakesTheDescriptionBoxAsItsName)
{
    CFavEditDlg dialog(nullptr);
    dialog.SetCaption("Add Favorite");
    dialog.SetSubMenu(true);
    dialog.SetAllowSubMenu(true);
    dialog.CallAfter(
        [&]
        {
            [&]
            {
                EXPECT_EQ(dialog.GetTitle(), "Add Favorite");
                EXPECT_FALSE(Text(&dialog, IDC_FAV_EDIT_PORT)->IsEnabled());
                Text(&dialog, IDC_FAV_EDIT_DESCRIPTION)->SetValue("Servers");
            }();
            Click(&dialog, wxID_OK);
        });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The name alone is the entry: with the submenu chosen, no port, client or tab is put into it.
    EXPECT_EQ(dialog.GetEntry(), L"Servers");
    EXPECT_TRUE(dialog.IsSubMenuChosen());
}
