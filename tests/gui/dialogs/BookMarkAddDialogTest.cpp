// The bookmark form: the text taken apart (connection words only before
// the path, the description after "#") and put together again, and the
// window in the depot pane's mode: any connection by default with the
// current one shown, "*" shown empty and then needing all three values.
#include "CBookMarkAdd.h"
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

// Both functions are static and work on plain text, so no window is needed here. Splitting takes
// three leading words as the connection only when a path follows them: "no path here" has three
// words but stays whole as the path. The blank after "#" in "# Sources" is dropped.
TEST(BookMarkAddText, SplitAndCompose)
{
    using Parts = CBookMarkAdd::Parts;
    struct Row
    {
        std::wstring text;
        Parts parts;
    } splits[] = {
        {L"//depot/src/...", {L"", L"", L"", L"//depot/src/...", L""}},
        {L"//depot/src/main.c#the entry point",
         {L"", L"", L"", L"//depot/src/main.c", L"the entry point"}},
        {L"tcp:1666 ws alice //depot/src/...# Sources",
         {L"tcp:1666", L"ws", L"alice", L"//depot/src/...", L"Sources"}},
        {L"* * * //depot/a b/x.c", {L"*", L"*", L"*", L"//depot/a b/x.c", L""}},
        {L"tcp:1666 ws alice /home/alice/ws/a.c",
         {L"tcp:1666", L"ws", L"alice", L"/home/alice/ws/a.c", L""}},
        // Words after the path belong to it.
        {L"//depot/my file.c", {L"", L"", L"", L"//depot/my file.c", L""}},
        {L"no path here", {L"", L"", L"", L"no path here", L""}},
    };
    for (const Row& r : splits)
    {
        const Parts p = CBookMarkAdd::SplitBookmark(r.text);
        // Compared as vectors in the order port, client, user, path, description, so a failure
        // prints all five values. The extra parentheses keep the macro from taking the commas
        // inside the braces as separators.
        EXPECT_EQ((std::vector<std::wstring>{p.port, p.client, p.user, p.path, p.description}),
                  (std::vector<std::wstring>{r.parts.port, r.parts.client, r.parts.user,
                                             r.parts.path, r.parts.description}))
            << r.text;
    }
    struct Compose
    {
        Parts boxes;
        // True writes the three connection words before the path and requires them all; false
        // leaves them out, so empty boxes are then no obstacle.
        bool specific;
        // Zero when the text could be composed, otherwise the resource id of the message that says
        // why not.
        uint32_t refused;
        std::wstring text;
    } composes[] = {
        {{L"", L"", L"", L"  //depot/src/... \u00bb ", L"Sources"},
         false,
         0,
         L"//depot/src/...#Sources"},
        {{L" tcp:1666", L"ws ", L"alice", L"//depot/x", L""},
         true,
         0,
         L"tcp:1666 ws alice //depot/x"},
        {{L"", L"ws", L"alice", L"//depot/x", L""}, true, IDS_BOOKMARK_CONNECTION_INCOMPLETE, L""},
        {{L"", L"", L"", L"//depot/x", L""}, false, 0, L"//depot/x"},
    };
    for (const Compose& c : composes)
    {
        std::wstring text;
        EXPECT_EQ(CBookMarkAdd::ComposeBookmark(c.boxes, c.specific, text), c.refused)
            << c.boxes.path;
        EXPECT_EQ(text, c.text) << c.boxes.path;
    }
}

namespace
{
class BookMarkAddDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // These three values are the current connection that the form is expected to show when a
        // bookmark brings none of its own.
        state->m_Settings.SetPort(L"tcp:1666", true, false, false);
        state->m_Settings.SetUser(L"alice", true, false, false);
        state->m_Settings.SetClient(L"ws", true, false, false);
        // Message boxes are answered with OK at once and their texts kept in shown, so a refusal
        // by the form does not wait for a user.
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                shown.push_back(text.ToStdWstring());
                return IDOK;
            });
    }
    // The hook holds a pointer to this fixture, so it is removed before the fixture goes.
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
    static wxTextCtrl* Text(wxWindow* dialog, uint32_t id)
    {
        return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CommandIds::ToWx(id)));
    }
    // The radio button event is sent by hand because SetValue raises none, and the form needs it
    // to enable or disable the connection boxes.
    static void Choose(wxWindow* dialog, uint32_t id)
    {
        auto* radio = dynamic_cast<wxRadioButton*>(dialog->FindWindow(CommandIds::ToWx(id)));
        ASSERT_NE(radio, nullptr);
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        radio->GetEventHandler()->ProcessEvent(event);
    }
    std::vector<std::wstring> shown;
};
} // namespace

TEST_F(BookMarkAddDialog, AnyConnectionShowsTheCurrentOneAndThisConnectionNeedsAllThree)
{
    CBookMarkAdd dialog(nullptr);
    dialog.m_Caption = LoadStringResource(IDS_DEPOT_BOOKMARK_ADD_TITLE);
    dialog.m_Label = LoadStringResource(IDS_DEPOT_BOOKMARK_ADD_TEXT);
    dialog.m_Bookmark = L"//depot/src/main.c";
    // Shows that the queued steps really ran, since checks that never ran cannot fail.
    bool ran = false;
    dialog.CallAfter(
        [&]
        {
            ran = true;
            // A failed ASSERT returns from the innermost function only. Keeping the checks in a
            // lambda of their own means the clicks after it still close the form; otherwise
            // DoModal would not return.
            [&]
            {
                ASSERT_NE(Text(&dialog, IDC_BOOKMARK_ADD_PORT), nullptr);
                EXPECT_FALSE(
                    dialog.FindWindow(CommandIds::ToWx(IDC_BOOKMARK_ADD_KIND_FRAME))->IsShown());
                EXPECT_EQ(Text(&dialog, IDC_BOOKMARK_ADD_PATH)->GetValue(), "//depot/src/main.c");
                EXPECT_EQ(Text(&dialog, IDC_BOOKMARK_ADD_PORT)->GetValue(), "tcp:1666");
                EXPECT_EQ(Text(&dialog, IDC_BOOKMARK_ADD_USER)->GetValue(), "alice");
                // With any connection chosen the box shows the current port for information only
                // and cannot be edited.
                EXPECT_FALSE(Text(&dialog, IDC_BOOKMARK_ADD_PORT)->IsEnabled());
                // Focus may arrive some time after the window shows, so it is waited for, up to
                // five seconds.
                EXPECT_TRUE(PumpUntil(
                    [&] {
                        return wxWindow::FindFocus() == Text(&dialog, IDC_BOOKMARK_ADD_DESCRIPTION);
                    },
                    5000));
                Text(&dialog, IDC_BOOKMARK_ADD_DESCRIPTION)->SetValue("entry point");
                SaveScreenshot("quorl-bookmark-add.png", &dialog);
                // This connection with the port emptied: refused, still open.
                Choose(&dialog, IDC_BOOKMARK_ADD_THIS_CONNECTION);
                EXPECT_TRUE(Text(&dialog, IDC_BOOKMARK_ADD_PORT)->IsEnabled());
                // A single blank counts as no value, so OK is refused with one message and the
                // form stays open for the next try.
                Text(&dialog, IDC_BOOKMARK_ADD_PORT)->SetValue(" ");
                Click(&dialog, wxID_OK);
                EXPECT_TRUE(dialog.IsModal());
                EXPECT_EQ(shown.size(), 1u);
                Text(&dialog, IDC_BOOKMARK_ADD_PORT)->SetValue("ssl:build:1666");
            }();
            Click(&dialog, wxID_OK);
            // Reached with the form open only if OK was refused; the result is then not IDOK and
            // the test fails instead of hanging.
            if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
        });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    // The edited port comes first, then the client and user taken from the settings, then the path
    // and the description behind "#".
    EXPECT_EQ(dialog.GetBookmark(), L"ssl:build:1666 ws alice //depot/src/main.c#entry point");
}

// A bookmark with connection words opens with its own connection chosen, which is why the empty
// port is refused at first. After the switch to any connection the same boxes no longer matter,
// and ws and alice are left out of the result.
TEST_F(BookMarkAddDialog, AStarPortShowsEmptyAndAnyConnectionDropsTheWords)
{
    CBookMarkAdd dialog(nullptr);
    dialog.m_Bookmark = L"* ws alice //depot/src/...#Sources";
    dialog.CallAfter(
        [&]
        {
            [&]
            {
                EXPECT_EQ(Text(&dialog, IDC_BOOKMARK_ADD_PORT)->GetValue(), "");
                EXPECT_EQ(Text(&dialog, IDC_BOOKMARK_ADD_CLIENT)->GetValue(), "ws");
                EXPECT_EQ(Text(&dialog, IDC_BOOKMARK_ADD_DESCRIPTION)->GetValue(), "Sources");
                Click(&dialog, wxID_OK);
                EXPECT_TRUE(dialog.IsModal()) << "the empty port refused";
                Choose(&dialog, IDC_BOOKMARK_ADD_ANY_CONNECTION);
            }();
            Click(&dialog, wxID_OK);
            if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
        });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetBookmark(), L"//depot/src/...#Sources");
}
