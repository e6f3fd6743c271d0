// The sync option dialogs: the custom sync's revision texts for the
// typed forms, what each button of both dialogs posts to the owner, the
// question for several items, and the stored defaults.
#include "CCustomGetDlg.h"
#include "CSyncChange.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

using namespace guiplatform;

// Each row fills one Choice and calls the static ComposeSpec, so no dialog is opened. Choice 0
// reads the revision text and choice 1 the specifier with its kind. Blanks and a typed mark make
// no difference: "12" and "  #12" both give "#12", and "0" gives the same "#none" as the word.
TEST(CustomSyncSpec, TypedFormsGiveTheRevisionTextPosted)
{
    using C = CCustomGetDlg;
    struct Row
    {
        // With -1 neither form is chosen: the call returns 0 as for success, yet the text is
        // empty. A caller can't take a zero return as proof that there is a revision to post.
        int choice;
        const char* revision;
        const char* specifier;
        int kind;
        // Turns the specifier into a range with equal ends, so "@42 " gives "@42,@42". A date
        // without a time widens to its whole day, from 00:00:00 to 23:59:59, while a date with a
        // time keeps it at both ends. "#none" stays single.
        bool onlyThis;
        // Zero for an accepted form, otherwise the string resource id of the refusal, one for
        // revisions and another for specifiers.
        uint32_t refused;
        const char* spec;
    } rows[] = {
        {0, "12", "", 0, false, 0, "#12"},
        {0, "  #12", "", 0, false, 0, "#12"},
        {0, "0", "", 0, false, 0, "#none"},
        {0, "head", "", 0, false, 0, "#head"},
        {0, "have", "", 0, false, 0, "#have"},
        {0, "none", "", 0, false, 0, "#none"},
        {0, "latest", "", 0, false, IDS_SYNC_BAD_REVISION, ""},
        {0, "", "", 0, false, IDS_SYNC_BAD_REVISION, ""},
        {0, "4@5", "", 0, false, IDS_SYNC_BAD_REVISION, ""},
        {1, "", "42", C::kChangelist, false, 0, "@42"},
        {1, "", "@42 ", C::kChangelist, true, 0, "@42,@42"},
        {1, "", "rel-1", C::kLabel, false, 0, "@rel-1"},
        {1, "", "rel-1", C::kLabel, true, 0, "@rel-1,@rel-1"},
        {1, "", "ws", C::kClient, true, 0, "@ws,@ws"},
        {1, "", "2024/03/05", C::kDate, false, 0, "@2024/03/05"},
        {1, "", "2024/03/05", C::kDate, true, 0, "@2024/03/05:00:00:00,@2024/03/05:23:59:59"},
        {1, "", "2024/03/05:10:00:00", C::kDate, true, 0,
         "@2024/03/05:10:00:00,@2024/03/05:10:00:00"},
        {1, "", "#none", C::kChangelist, true, 0, "#none"},
        {1, "", "   ", C::kLabel, false, IDS_SYNC_BAD_SPECIFIER, ""},
        {1, "", "rel#2", C::kLabel, true, IDS_SYNC_BAD_SPECIFIER, ""},
        {-1, "12", "rel", 0, false, 0, ""},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(std::string(r.revision) + "|" + r.specifier);
        C::Choice choice;
        choice.choice = r.choice;
        choice.revision = r.revision;
        choice.specifier = r.specifier;
        choice.kind = r.kind;
        choice.onlyThis = r.onlyThis;
        // Starts with text that no row expects, so the refused rows and the -1 row also prove that
        // the output is cleared and not merely left alone.
        wxString spec = "stale";
        EXPECT_EQ(C::ComposeSpec(choice, spec), r.refused);
        EXPECT_EQ(spec.ToStdString(), r.spec);
    }
}

namespace
{
// Stands in for the window that opens the sync dialogs. The owner frame turns each options message
// into a line of text in posted, "code text" or "code number", and the message box hook records
// questions and replies with answer. The tests then compare plain strings.
class CustomSyncDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        bus = std::make_unique<WxMessageBus>();
        // Made current before the owner and the dialogs exist, so it is in place by the time a
        // test presses a button.
        MessageBus::SetCurrent(bus.get());
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Bind(wxEVT_QX_MESSAGE,
                    [this](QxMessageEvent& e)
                    {
                        if (e.GetMessage() != WM_SYNC_OPTIONS_CHOSEN) return;
                        // This has to be decided before the cast below. CSyncChange sends a plain
                        // number such as 2 in the second parameter, and reading that as a string
                        // pointer would crash.
                        if (changeChoice)
                        {
                            posted.push_back(std::to_string(e.GetWParam()) + " " +
                                             std::to_string(e.GetLParam()));
                            return;
                        }
                        // The text is copied into posted while the message is being handled, so
                        // nothing here keeps the pointer. A null pointer is written as "-", which
                        // is how a cancel shows up: "2 -".
                        const auto* text = reinterpret_cast<const std::wstring*>(e.GetLParam());
                        posted.push_back(std::to_string(e.GetWParam()) + " " +
                                         (text ? wxString(*text).ToStdString() : "-"));
                    });
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                asked.push_back(text.ToStdWstring());
                return answer;
            });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must not outlive it.
        SetMessageBoxHook(nullptr);
        // Gone before the bus it is attached to.
        owner->Destroy();
        // Destroy on a top-level window only queues the deletion, so the frame has to be waited
        // for before the bus is taken away.
        WaitDestroyed(owner);
        MessageBus::SetCurrent(nullptr);
        DialogsFixture::TearDown();
    }
    // Acts as a user's click on a button or radio button, running the handlers before it returns.
    // A missing control fails the test but leaves only this function, so the caller goes on.
    void Press(wxWindow* dialog, uint32_t id)
    {
        wxWindow* w = dialog->FindWindow(CommandIds::ToWx(id));
        ASSERT_NE(w, nullptr) << id;
        auto* radio = dynamic_cast<wxRadioButton*>(w);
        // Setting the value from code sends no event, so the dialog learns of the choice only from
        // the event built below.
        if (radio) radio->SetValue(true);
        wxCommandEvent click(radio ? wxEVT_RADIOBUTTON : wxEVT_BUTTON, w->GetId());
        click.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(click);
    }
    void Type(wxWindow* dialog, uint32_t id, const char* text)
    {
        dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CommandIds::ToWx(id)))->SetValue(text);
    }
    std::unique_ptr<WxMessageBus> bus;
    // Destroyed through wxWidgets in TearDown, hence a plain pointer.
    wxFrame* owner = nullptr;
    std::vector<std::string> posted;
    std::vector<std::wstring> asked;
    int answer = IDYES;
    // The changelist dialog posts its choice as a number.
    bool changeChoice = false;
};
} // namespace

// Each row opens a fresh dialog, asks for revision 3 and presses one button. The force box changes
// the code and not the text: sync goes from 1079 to 1081 and preview from 1080 to 1082.
TEST_F(CustomSyncDialog, ButtonsPostTheirCodesAndSeveralItemsAskFirst)
{
    const std::wstring question = LoadStringResource(IDS_SYNC_MANY_TO_REVISION).ToStdWstring();
    struct Row
    {
        const char* name;
        // Becomes m_SelectionCount. With 1 the dialog posts at once; with 100 it asks first, and a
        // No leaves posted empty.
        int count;
        int answer;
        bool force;
        uint32_t button;
        std::vector<std::string> posted;
        bool asked;
    } rows[] = {
        {"one file syncs without a question",
         1,
         IDYES,
         false,
         IDC_CUSTOM_SYNC_SYNC,
         {"1079 #3"},
         false},
        {"one folder asks; yes previews",
         100,
         IDYES,
         false,
         IDC_CUSTOM_SYNC_PREVIEW,
         {"1080 #3"},
         true},
        {"one folder asks; no posts nothing", 100, IDNO, false, IDC_CUSTOM_SYNC_SYNC, {}, true},
        {"forced sync and preview", 1, IDYES, true, IDC_CUSTOM_SYNC_SYNC, {"1081 #3"}, false},
        {"forced preview", 1, IDYES, true, IDC_CUSTOM_SYNC_PREVIEW, {"1082 #3"}, false},
        {"cancel posts its code", 1, IDYES, false, IDCANCEL, {"2 -"}, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        posted.clear();
        asked.clear();
        answer = r.answer;
        auto* dialog = new CCustomGetDlg(owner);
        // Set before Create, as the other test of this dialog does too.
        dialog->m_SelectionCount = r.count;
        ASSERT_TRUE(dialog->Create());
        // Selects the revision form before its box is filled. This choice is also what leaves the
        // stored flag at 0 after the loop.
        Press(dialog, IDC_CUSTOM_SYNC_BY_REVISION);
        Type(dialog, IDC_CUSTOM_SYNC_REVISION, "3");
        if (r.force)
            dynamic_cast<wxCheckBox*>(
                dialog->FindWindow(CommandIds::ToWx(IDC_CUSTOM_SYNC_FORCE_BOX)))
                ->SetValue(true);
        Press(dialog, r.button);
        // The choice is posted, not sent, so the owner's handler has run only once the pending
        // events are processed.
        EXPECT_TRUE(PumpPending());
        EXPECT_EQ(posted, r.posted);
        // The emptiness test comes first because asked[0] must not be read when no question came
        // up.
        EXPECT_EQ(!asked.empty() && asked[0] == question, r.asked);
        // The dialog stays until its owner destroys it.
        EXPECT_TRUE(dialog->IsShown());
        dialog->Destroy();
        EXPECT_TRUE(WaitDestroyed(dialog));
    }
    // The revision choice is kept for the next time.
    EXPECT_EQ(state->m_Settings.m_SyncDlgFlag.load(), 0);
}

TEST_F(CustomSyncDialog, OpensOnTheStoredChoiceAndKind)
{
    // One number holds both the form and the kind: 0 means by revision, as the test above ends
    // with, and a kind plus one means by specifier with that kind.
    state->m_Settings.SetSyncDlgFlag(CCustomGetDlg::kLabel + 1);
    auto* dialog = new CCustomGetDlg(owner);
    dialog->m_SelectionCount = 1;
    ASSERT_TRUE(dialog->Create());
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(
                    dialog->FindWindow(CommandIds::ToWx(IDC_CUSTOM_SYNC_BY_SPECIFIER)))
                    ->GetValue());
    // Only the box of the chosen form takes input, so the stored specifier choice must already
    // have switched the two boxes when the dialog opens.
    EXPECT_FALSE(dialog->FindWindow(CommandIds::ToWx(IDC_CUSTOM_SYNC_REVISION))->IsEnabled());
    EXPECT_TRUE(dialog->FindWindow(CommandIds::ToWx(IDC_CUSTOM_SYNC_SPECIFIER))->IsEnabled());
    EXPECT_EQ(dialog->FindWindow(CommandIds::ToWx(IDC_CUSTOM_SYNC_ONLY_THIS))->GetLabel(),
              LoadStringResource(IDS_SYNC_ONLY_THIS_LABEL));
    Type(dialog, IDC_CUSTOM_SYNC_SPECIFIER, "rel-1");
    Press(dialog, IDC_CUSTOM_SYNC_SYNC);
    EXPECT_TRUE(PumpPending());
    EXPECT_EQ(posted, std::vector<std::string>{"1079 @rel-1"});
    dialog->Destroy();
    EXPECT_TRUE(WaitDestroyed(dialog));
}

// The rows share one settings object and depend on their order. The default starts at 1, the
// preview leaves it at 1, OK writes 0, and the cancel then has to leave that 0 although another
// default was picked.
TEST_F(CustomSyncDialog, ChangelistSyncPostsItsChoiceAndOnlyOkStoresTheDefault)
{
    // Tells the owner's handler to read the second parameter as a number, so it is set before any
    // dialog can post.
    changeChoice = true;
    state->m_Settings.SetChglistSyncDef(1);
    struct Row
    {
        const char* name;
        // Two separate radio choices: the one to use now, which is posted, and the one to offer
        // next time, which goes to the settings.
        uint32_t choose, makeDefault;
        int button;
        const char* posted;
        int storedAfter;
    } rows[] = {
        {"preview keeps the stored default", IDC_SYNC_CHANGE_LISTED, IDC_SYNC_CHANGE_DEFAULT_LISTED,
         int(IDC_SYNC_CHANGE_PREVIEW), "1080 2", 1},
        {"OK stores it", IDC_SYNC_CHANGE_AS_OF, IDC_SYNC_CHANGE_DEFAULT_AS_OF, wxID_OK, "1079 0",
         0},
        {"cancel posts its code", IDC_SYNC_CHANGE_OWN, IDC_SYNC_CHANGE_DEFAULT_OWN, wxID_CANCEL,
         "2 0", 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        posted.clear();
        auto* dialog = new CSyncChange(owner);
        ASSERT_TRUE(dialog->Create());
        Press(dialog, r.choose);
        Press(dialog, r.makeDefault);
        // OK and Cancel carry the standard wxWidgets ids, while the preview button has a program
        // id that must be mapped first. Press maps every id it is given, so this test finds and
        // clicks the button itself.
        wxWindow* button = dialog->FindWindow(r.button == wxID_OK || r.button == wxID_CANCEL
                                                  ? r.button
                                                  : CommandIds::ToWx(uint32_t(r.button)));
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        EXPECT_TRUE(PumpPending());
        EXPECT_EQ(posted, std::vector<std::string>{r.posted});
        EXPECT_EQ(state->m_Settings.m_ChglistSyncDef.load(), r.storedAfter);
        dialog->Destroy();
        EXPECT_TRUE(WaitDestroyed(dialog));
    }
}
