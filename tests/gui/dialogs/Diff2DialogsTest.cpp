// The diff choice dialogs under the display: the choices a side opens
// with, the controls a choice and a specifier kind enable, what OK builds
// and refuses, folder mode and the two-object dialog's empty name.
#include "CDiff2Dlg.h"
#include "CDiff2ObjsDlg.h"
#include "CQxOperationDialogs.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <functional>
#include <vector>

using namespace guiplatform;

namespace
{
// Maps the program id to the wxWidgets id and casts. Null means that the control is missing or is
// of another class.
template <class T> T* Find(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// Setting the value sends no event, so the radio event follows by hand; the dialog's enabling of
// controls hangs on it.
void Pick(wxWindow* dialog, uint32_t id)
{
    auto* radio = Find<wxRadioButton>(dialog, id);
    ASSERT_NE(radio, nullptr) << id;
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
}

// The kind constant is used directly as the list index, so the entries must stand in the order of
// the kKind values.
void ChooseKind(wxWindow* dialog, uint32_t id, int kind)
{
    auto* list = Find<wxChoice>(dialog, id);
    ASSERT_NE(list, nullptr);
    list->SetSelection(kind);
    wxCommandEvent event(wxEVT_CHOICE, list->GetId());
    event.SetEventObject(list);
    event.SetInt(kind);
    list->GetEventHandler()->ProcessEvent(event);
}

void Type(wxWindow* dialog, uint32_t id, const wxString& text)
{
    auto* box = Find<wxTextCtrl>(dialog, id);
    ASSERT_NE(box, nullptr) << id;
    // ChangeValue sends no text event, so the dialog can know this text only by reading the box,
    // as it must when OK is pressed.
    box->ChangeValue(text);
}

// Runs the diff dialogs in their real modal loop. Every message box is answered by the hook and
// its text kept in boxes, so none can block a test and an empty boxes means that nothing was
// refused with a message.
class Diff2Dialogs : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text);
                return IDOK;
            });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
    // Runs the dialog with act inside its modal loop.
    template <class Dialog> int Run(Dialog& dialog, const std::function<void(Dialog&)>& act)
    {
        // The call is queued before DoModal blocks, and the modal loop then runs it. Capturing by
        // reference works because this function doesn't return until the loop has ended.
        dialog.CallAfter(
            [&]
            {
                act(dialog);
                // An accepted OK has already ended the loop, and ending it twice is an error. In
                // all other cases, also when an assertion left act early, the dialog is cancelled
                // here so that DoModal returns.
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
        return dialog.DoModal();
    }
    std::vector<wxString> boxes;
};
} // namespace

// Blanks, "#" and "@" are stripped from the typed text, and the given mark is put in front of what
// is left: "#@12" with "#" gives "#12". If nothing is left, as with " ## ", the result is empty
// and has no lone mark.
TEST(Diff2Suffix, BlanksHashesAndAtSignsGoBeforeTheMark)
{
    const struct
    {
        const char* text;
        wxChar mark;
        const char* suffix;
    } rows[] = {{"5", '#', "#5"},    {"#5", '#', "#5"}, {" @release-1.0 ", '@', "@release-1.0"},
                {"", '@', ""},       {" ## ", '#', ""}, {"2023/11/14", '@', "@2023/11/14"},
                {"#@12", '#', "#12"}};
    for (const auto& r : rows)
        EXPECT_EQ(CDiff2Dlg::Suffix(r.text, r.mark), r.suffix) << r.text;
}

// The first side varies and the second stays an ordinary file with revision 2 of 3. A default the
// file can't satisfy gives way to another choice: head revision 0 rules out the head, and a have
// revision of "0" rules out the workspace.
TEST_F(Diff2Dialogs, EachSideOpensWithTheChoicesItsFileAllows)
{
    const struct
    {
        const char* name;
        // "0" stands for a file the workspace doesn't have, while an empty text goes with a file
        // that is only in the workspace.
        const char* have;
        int head, defaultChoice, choice;
        // The controls that must be disabled. Others are not checked, so an empty list claims
        // nothing about them.
        std::vector<uint32_t> disabled;
    } rows[] = {
        {"a file the workspace lacks: a workspace default becomes a typed revision",
         "0",
         3,
         CDiff2Dlg::kWorkspace,
         CDiff2Dlg::kRevision,
         {IDC_DIFF2_WORKSPACE1}},
        {"a file only in the workspace: nothing but the workspace",
         "",
         0,
         CDiff2Dlg::kHead,
         CDiff2Dlg::kWorkspace,
         {IDC_DIFF2_HEAD1, IDC_DIFF2_REVISION1, IDC_DIFF2_SPECIFIED1}},
        {"a deleted head", "2", 0, CDiff2Dlg::kHead, CDiff2Dlg::kWorkspace, {IDC_DIFF2_HEAD1}},
        {"the stored default", "2", 3, CDiff2Dlg::kRevision, CDiff2Dlg::kRevision, {}},
    };
    for (const auto& r : rows)
    {
        CDiff2Dlg dialog(nullptr);
        dialog.m_Spec[0] = dialog.m_Spec[1] = "//depot/src/main.c";
        dialog.m_RevText[0] = dialog.m_HaveRevText[0] = r.have;
        dialog.m_RevText[1] = dialog.m_HaveRevText[1] = "2";
        dialog.m_HeadRev[0] = r.head;
        dialog.m_HeadRev[1] = 3;
        // Put on the dialog directly, so this test doesn't depend on the stored settings.
        dialog.m_Default[0] = r.defaultChoice;
        Run<CDiff2Dlg>(
            dialog,
            [&](CDiff2Dlg& d)
            {
                EXPECT_EQ(d.m_Choice[0], r.choice) << r.name;
                for (uint32_t id : r.disabled)
                    EXPECT_FALSE(d.IsControlEnabled(id)) << r.name << " " << id;
                // The revision box only for a typed revision.
                EXPECT_EQ(d.IsControlEnabled(IDC_DIFF2_REV1), r.choice == CDiff2Dlg::kRevision)
                    << r.name;
                // Made a std::string because comparing two char pointers would compare addresses
                // and not the text.
                if (r.have == std::string("0"))
                {
                    // The revision "0" isn't offered as typed text: the box opens empty, and OK on
                    // the empty box is then refused.
                    EXPECT_TRUE(Find<wxTextCtrl>(&d, IDC_DIFF2_REV1)->IsEmpty());
                    // OK refuses the revision 0 and stays open.
                    DialogsFixture::Click(&d, wxID_OK);
                    EXPECT_TRUE(d.IsModal()) << r.name;
                    // Only this row clicks OK, so one box is the whole count for the test.
                    ASSERT_EQ(boxes.size(), 1u);
                    EXPECT_TRUE(boxes[0].Contains("//depot/src/main.c")) << boxes[0];
                }
            });
    }
}

// The choice used now and the default for next time are separate. Side 2 uses a specifier yet
// stores the workspace as its default, so mixing up the two radio groups would fail the last
// checks.
TEST_F(Diff2Dialogs, OkAppendsTheTypedRevisionAndSpecifierAndStoresTheDefaults)
{
    CDiff2Dlg dialog(nullptr);
    dialog.m_Spec[0] = "//depot/src/main.c";
    dialog.m_Spec[1] = "//depot/src/util.c";
    for (int side = 0; side < 2; ++side)
    {
        dialog.m_RevText[side] = dialog.m_HaveRevText[side] = "1";
        dialog.m_HeadRev[side] = 2;
    }
    const int answer = Run<CDiff2Dlg>(dialog,
                                      [&](CDiff2Dlg& d)
                                      {
                                          Pick(&d, IDC_DIFF2_REVISION1);
                                          // Typed with its mark: accepted.
                                          Type(&d, IDC_DIFF2_REV1, "#5");
                                          Pick(&d, IDC_DIFF2_SPECIFIED2);
                                          ChooseKind(&d, IDC_DIFF2_KIND2, CDiff2Dlg::kKindLabel);
                                          // Has blanks and its own mark, and still must add
                                          // exactly "@release-1.0" to the path.
                                          Type(&d, IDC_DIFF2_SPECIFIER2, " @release-1.0 ");
                                          Pick(&d, IDC_DIFF2_DEFAULT1_REVISION);
                                          Pick(&d, IDC_DIFF2_DEFAULT2_WORKSPACE);
                                          DialogsFixture::Click(&d, wxID_OK);
                                      });
    // Run cancels a dialog that is still open after the actions, so IDOK also proves that the
    // click itself closed it.
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialog.m_Spec[0], "//depot/src/main.c#5");
    EXPECT_EQ(dialog.m_Spec[1], "//depot/src/util.c@release-1.0");
    EXPECT_EQ(dialog.m_Choice[0], CDiff2Dlg::kRevision);
    EXPECT_EQ(dialog.m_Choice[1], CDiff2Dlg::kSpecifier);
    EXPECT_EQ(state->m_Settings.m_Diff2Default1.load(), CDiff2Dlg::kRevision);
    EXPECT_EQ(state->m_Settings.m_Diff2Default2.load(), CDiff2Dlg::kWorkspace);
}

// Goes from the opening kind to a date and back to a client, so the browse button and the hint are
// checked in both directions and not only on the first change.
TEST_F(Diff2Dialogs, TheDateKindDisablesBrowseAndShowsTheHint)
{
    CDiff2Dlg dialog(nullptr);
    dialog.m_HaveRevText[0] = dialog.m_HaveRevText[1] = "1";
    dialog.m_HeadRev[0] = dialog.m_HeadRev[1] = 1;
    Run<CDiff2Dlg>(dialog,
                   [&](CDiff2Dlg& d)
                   {
                       EXPECT_FALSE(d.IsControlShown(IDC_DIFF2_HINT1));
                       // Picked first, because the specifier controls of a side are enabled only
                       // while that choice is active; side 2 never gets it and its browse button
                       // stays off.
                       Pick(&d, IDC_DIFF2_SPECIFIED1);
                       EXPECT_TRUE(d.IsControlEnabled(IDC_DIFF2_BROWSE1));
                       ChooseKind(&d, IDC_DIFF2_KIND1, CDiff2Dlg::kKindDate);
                       EXPECT_FALSE(d.IsControlEnabled(IDC_DIFF2_BROWSE1));
                       EXPECT_TRUE(d.IsControlShown(IDC_DIFF2_HINT1));
                       ChooseKind(&d, IDC_DIFF2_KIND1, CDiff2Dlg::kKindClient);
                       EXPECT_TRUE(d.IsControlEnabled(IDC_DIFF2_BROWSE1));
                       EXPECT_FALSE(d.IsControlShown(IDC_DIFF2_HINT1));
                       // The other side is untouched.
                       EXPECT_FALSE(d.IsControlEnabled(IDC_DIFF2_BROWSE2));
                   });
}

// Stores defaults that differ from what folder mode uses. The dialog must open on the head
// although a revision is stored, and OK must not write over either stored value, even with the
// workspace picked on side 2.
TEST_F(Diff2Dialogs, FolderModeHidesAndKeepsTheStoredDefaults)
{
    state->m_Settings.SetDiff2Default1(CDiff2Dlg::kRevision);
    state->m_Settings.SetDiff2Default2(CDiff2Dlg::kWorkspace);
    CDiff2Dlg dialog(nullptr);
    dialog.m_bFolders = true;
    dialog.m_Spec[0] = "//depot/src/...";
    dialog.m_Spec[1] = "//depot/doc/...";
    const int answer = Run<CDiff2Dlg>(
        dialog,
        [&](CDiff2Dlg& d)
        {
            EXPECT_EQ(d.GetTitle(), LoadStringResource(IDS_DIFF2_FOLDER_CAPTION));
            EXPECT_EQ(d.m_Choice[0], CDiff2Dlg::kHead);
            for (uint32_t id : {IDC_DIFF2_DEFAULT1_HEAD, IDC_DIFF2_DEFAULT2_REVISION})
                EXPECT_FALSE(d.IsControlShown(id)) << id;
            Pick(&d, IDC_DIFF2_WORKSPACE2);
            d.Update();
            // The condition never becomes true, so this simply runs the event loop up to the limit
            // and lets the dialog paint before the screenshot.
            PumpUntil([] { return false; }, 300);
            SaveScreenshot(QUORL_SCREENSHOT_DIR "/diff2-folders.png", &d);
            DialogsFixture::Click(&d, wxID_OK);
        });
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(boxes.empty());
    // The head choice adds no suffix, so the folder path comes back unchanged.
    EXPECT_EQ(dialog.m_Spec[0], "//depot/src/...");
    EXPECT_EQ(dialog.m_Choice[1], CDiff2Dlg::kWorkspace);
    EXPECT_EQ(state->m_Settings.m_Diff2Default1.load(), CDiff2Dlg::kRevision);
    EXPECT_EQ(state->m_Settings.m_Diff2Default2.load(), CDiff2Dlg::kWorkspace);
}

// The first OK meets an empty second name and is refused without a message box: the dialog stays
// open and moves the focus to the empty box. The second OK, with the name typed, closes it.
TEST_F(Diff2Dialogs, TheTwoObjectDialogNeedsBothNames)
{
    CDiff2ObjsDlg dialog(nullptr);
    dialog.m_ObjectKind = CDiff2ObjsDlg::kLabels;
    dialog.m_Name1 = "release-1.0";
    int answer = Run<CDiff2ObjsDlg>(
        dialog,
        [&](CDiff2ObjsDlg& d)
        {
            EXPECT_EQ(d.GetTitle(), LoadStringResource(IDS_DIFF2_OBJECTS_LABELS));
            DialogsFixture::Click(&d, wxID_OK);
            // Still open, at the empty second box.
            EXPECT_TRUE(d.IsModal());
            EXPECT_EQ(wxWindow::FindFocus(), Find<wxTextCtrl>(&d, IDC_DIFF2_SPEC2));
            Type(&d, IDC_DIFF2_SPEC2, "release-2.0");
            DialogsFixture::Click(&d, wxID_OK);
        });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(dialog.m_Name2, "release-2.0");
    EXPECT_TRUE(boxes.empty());
}

// Goes through the call the frame uses instead of making the dialog itself. One pass confirms and
// one cancels, and the return value must tell them apart.
TEST_F(Diff2Dialogs, TheFrameSeamRunsTheTwoObjectDialogAndHandsBackBothNames)
{
    wxFrame owner(nullptr, wxID_ANY, "owner");
    CQxOperationDialogs dialogs(owner);
    for (bool confirm : {true, false})
    {
        SCOPED_TRACE(confirm);
        CQxFrameDialogs::Diff2Objects objects;
        objects.kind = CDiff2ObjsDlg::kClients;
        objects.name1 = L"ws";
        // Read inside the modal loop but checked after it, when the dialog is no longer up.
        wxString title, first;
        // Queued on the owner, since the dialog doesn't exist yet; it runs once the dialog's modal
        // loop handles events.
        owner.CallAfter(
            [&]
            {
                CDiff2ObjsDlg* shown = nullptr;
                // The seam gives out no pointer, so the dialog is looked up among the top-level
                // windows. Requiring IsModal skips one from the earlier pass that may still await
                // deletion.
                for (wxWindow* w : wxTopLevelWindows)
                    if (auto* d = dynamic_cast<CDiff2ObjsDlg*>(w); d && d->IsModal()) shown = d;
                ASSERT_NE(shown, nullptr);
                title = shown->GetTitle();
                first = Find<wxTextCtrl>(shown, IDC_DIFF2_SPEC1)->GetValue();
                Type(shown, IDC_DIFF2_SPEC2, " build-ws ");
                DialogsFixture::Click(shown, confirm ? wxID_OK : wxID_CANCEL);
            });
        EXPECT_EQ(dialogs.RunDiff2Objects(&owner, objects), confirm);
        EXPECT_EQ(title, LoadStringResource(IDS_DIFF2_OBJECTS_CLIENTS));
        EXPECT_EQ(first, "ws");
        if (confirm)
        {
            EXPECT_EQ(objects.name1, L"ws");
            // Typed with blanks at both ends, which must be trimmed before the name is handed
            // back. After a cancel the names are not checked.
            EXPECT_EQ(objects.name2, L"build-ws");
        }
    }
}
