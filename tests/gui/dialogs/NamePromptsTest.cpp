// The name prompts for a new object and for a new object made from a
// template, driven through their controls: what they refuse (with which
// message, staying open with the text) and what they hand back.
#include "CNewClientDlg.h"
#include "CTemplateNameDlg.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
// Looks the control up under the wx id that CommandIds::ToWx gives for the resource id. The result
// is null both when no such window exists and when it is of another class than T, so a wrong T
// shows up as a missing control.
template <class T> T* Find(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// Replaces the message box with a recorder that answers OK at once, so that a refusal can be read
// back after the dialog has closed and no box waits for a user.
class NamePrompts : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned type)
            {
                shown.push_back(text);
                // MB_ICONMASK drops the button bits of the type, which lets a test compare with a
                // single icon constant.
                icons.push_back(type & MB_ICONMASK);
                return int(IDOK);
            });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
    // The two vectors run in parallel: shown[i] and icons[i] belong to the same box, so they are
    // cleared together.
    std::vector<wxString> shown;
    std::vector<unsigned> icons;
};
} // namespace

// Each row opens a fresh dialog, types into it from inside its modal loop and presses OK. Whether
// the loop is still running afterwards tells a refusal from an accepted name.
TEST_F(NamePrompts, NewNameRefusesBlanksTheSelectedNameAndOptions)
{
    const wxString option = LoadStringResource(IDS_NEW_NAME_OPTION);
    const struct
    {
        const char* kind;
        // Goes into m_SelectedName. The same pair "alice" and "alice" is refused for a User but
        // accepted for a Filespec, so the kind decides whether the comparison counts.
        const char* selected;
        const char* typed;
        wxString message; // empty: accepted
        const char* name; // GetName() after OK
    } rows[] = {
        {"User", "", "bob smith", FormatStringResource(IDS_NEW_NAME_BLANK, {"user"}), ""},
        {"Filespec", "", "//depot/a b/...", "", "//depot/a b/..."},
        // Refused although GetName would trim it.
        {"Branch", "", "rel ", FormatStringResource(IDS_NEW_NAME_BLANK, {"branch"}), ""},
        {"Filespec", "", " spec ", "", "spec"},
        {"User", "alice", "alice",
         FormatStringResource(IDS_NEW_NAME_EXISTS, {"alice", "user", "user"}), ""},
        {"User", "alice", "Alice", "", "Alice"}, // exact comparison
        {"Filespec", "alice", "alice", "", "alice"},
        {"Client", "", "-x", option, ""},
        {"Label", "", "-d", option, ""},
        {"Client", "", "", "", ""}, // empty: the caller takes it as no name
        {"Label", "ws", "rel-1.0", "", "rel-1.0"},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(std::string(r.kind) + " '" + r.typed + "'");
        // The fixture lives through the whole table, and a refused row expects exactly one box, so
        // the boxes of earlier rows must not remain.
        shown.clear();
        icons.clear();
        CNewClientDlg dialog(nullptr);
        dialog.SetKind(r.kind);
        dialog.m_SelectedName = r.selected;
        // Differs from the typed texts, so finding it in the edit proves that the dialog fills the
        // control from m_Name.
        dialog.m_Name = "preset";
        bool stayed = false;
        // Queued before DoModal and run once the modal loop handles pending events. Capturing
        // locals by reference works because DoModal returns only after the loop has ended.
        dialog.CallAfter(
            [&]
            {
                auto* edit = Find<wxTextCtrl>(&dialog, IDC_NEW_CLIENT_NAME);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->GetValue(), "preset");
                edit->ChangeValue(r.typed);
                DialogsFixture::Click(&dialog, wxID_OK);
                // An accepted OK has already ended the modal loop, so there is nothing left to
                // press.
                if (!dialog.IsModal()) return;
                stayed = true;
                EXPECT_EQ(edit->GetValue(), r.typed); // the text stays as typed
                // A refused dialog would keep DoModal waiting, so it is cancelled here. That is
                // why refused rows expect IDCANCEL.
                DialogsFixture::Click(&dialog, wxID_CANCEL);
            });
        const int answer = dialog.DoModal();
        if (r.message.empty())
        {
            EXPECT_EQ(answer, IDOK);
            EXPECT_FALSE(stayed);
            EXPECT_TRUE(shown.empty());
            // GetName trims: the Filespec row typed as " spec " comes back as "spec", while the
            // blank inside "//depot/a b/..." stays.
            EXPECT_EQ(dialog.GetName(), r.name);
        }
        else
        {
            EXPECT_EQ(answer, IDCANCEL);
            EXPECT_TRUE(stayed);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], r.message);
            EXPECT_EQ(icons[0], unsigned(MB_ICONERROR));
        }
    }
}

// Opens the prompt twice for each kind: first with a name that is refused for its leading blank,
// then with a clean one that is accepted together with the state of the wizard box.
TEST_F(NamePrompts, NewNameCaptionLabelAndWizardBoxByKind)
{
    for (const char* kind : {"Client", "User"})
    {
        SCOPED_TRACE(kind);
        // Converted to wxString because comparing two char pointers with == would compare
        // addresses, not text.
        const bool client = wxString(kind) == "Client";
        CNewClientDlg dialog(nullptr);
        dialog.SetKind(kind);
        // The blanks at both ends show that the preset reaches the edit untrimmed, as checked
        // below.
        dialog.m_Name = "  fresh ";
        dialog.CallAfter(
            [&]
            {
                EXPECT_EQ(dialog.GetTitle(), FormatStringResource(IDS_NEW_NAME_CAPTION, {kind}));
                auto* label = Find<wxStaticText>(&dialog, IDC_NEW_CLIENT_LABEL);
                ASSERT_NE(label, nullptr);
                // GetLabel returns the text with its mnemonic mark, so for "Client" the expected
                // label is "&Client:".
                EXPECT_EQ(label->GetLabel(), wxString("&") + kind + ":");
                auto* box = Find<wxCheckBox>(&dialog, IDC_NEW_NAME_WIZARD);
                ASSERT_NE(box, nullptr);
                // For a User the box must be disabled as well as hidden.
                EXPECT_EQ(box->IsShown(), client);
                EXPECT_EQ(box->IsEnabled(), client);
                EXPECT_EQ(Find<wxTextCtrl>(&dialog, IDC_NEW_CLIENT_NAME)->GetValue(), "  fresh ");
                if (client)
                {
                    SaveScreenshot("new-client-name.png", &dialog, true);
                    box->SetValue(true);
                }
                // A preset name with blanks is still checked as typed.
                Find<wxTextCtrl>(&dialog, IDC_NEW_CLIENT_NAME)->ChangeValue(" fresh");
                DialogsFixture::Click(&dialog, wxID_OK);
                // Reached while modal when the name was refused, as expected. Had OK been
                // accepted, DoModal would return IDOK and the check after it would fail.
                if (dialog.IsModal()) DialogsFixture::Click(&dialog, wxID_CANCEL);
            });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ASSERT_EQ(shown.size(), 1u);
        // Starts the count again from zero, because the next kind also expects exactly one box.
        shown.clear();
        // A name the user fixed comes back with the box.
        CNewClientDlg again(nullptr);
        again.SetKind(kind);
        again.CallAfter(
            [&]
            {
                Find<wxTextCtrl>(&again, IDC_NEW_CLIENT_NAME)->ChangeValue("fresh");
                if (client) Find<wxCheckBox>(&again, IDC_NEW_NAME_WIZARD)->SetValue(true);
                DialogsFixture::Click(&again, wxID_OK);
            });
        EXPECT_EQ(again.DoModal(), IDOK);
        EXPECT_EQ(again.GetName(), "fresh");
        // The box is ticked for a Client alone, so for a User this checks that the flag stays
        // false when nobody touched it.
        EXPECT_EQ(again.m_bUseWizard, client);
    }
}

// Unlike the prompt for a new object, this one trims first and then checks, so blanks at the ends
// are no reason to refuse, while a blank inside the name is.
TEST_F(NamePrompts, TemplateNameRefusesCharactersOptionsAndNamesInUse)
{
    // The messages name the kind in lower case, once or several times, so the expected texts are
    // built from the same resources.
    const wxString client = LoadStringResource(IDS_CLIENT_KIND).Lower();
    const wxString label = LoadStringResource(IDS_LABEL_KIND).Lower();
    const wxString chars = LoadStringResource(IDS_TEMPLATE_NAME_CHARS);
    const int kClient = CTemplateNameDlg::kFormClient, kLabel = CTemplateNameDlg::kFormLabel;
    const struct
    {
        // The level picks the wording for a name in use: the row with level 5 expects the _OLD
        // message, the rows with 19 the other one.
        int form, level;
        // Decides whether "tPL" collides with "Tpl": refused when true, accepted when false.
        bool noCase;
        std::vector<std::wstring> inUse;
        const char* typed;
        wxString message; // empty: accepted
        // The trimmed text, also for a refused name: " a#b " is refused for its character and
        // still leaves "a#b".
        const char* kept; // m_NewName afterwards
    } rows[] = {
        {kClient, 19, false, {L"tpl"}, "  fresh \t", "", "fresh"},
        {kClient, 19, false, {L"tpl"}, "a b", chars, "a b"},
        {kClient, 19, false, {L"tpl"}, " a#b ", chars, "a#b"},
        {kLabel, 19, false, {L"tpl"}, "a@b", chars, "a@b"},
        {kLabel, 19, false, {L"tpl"}, "o'neil", chars, "o'neil"},
        {kLabel, 19, false, {L"tpl"}, "-d", LoadStringResource(IDS_NEW_NAME_OPTION), "-d"},
        {kClient,
         19,
         false,
         {L"tpl"},
         "tpl",
         FormatStringResource(IDS_TEMPLATE_NAME_IN_USE, {client, client}),
         "tpl"},
        {kClient,
         5,
         false,
         {L"x", L"tpl"},
         "x",
         FormatStringResource(IDS_TEMPLATE_NAME_IN_USE_OLD, {client, client, client}),
         "x"},
        {kLabel,
         19,
         true,
         {L"Tpl"},
         "tPL",
         FormatStringResource(IDS_TEMPLATE_NAME_IN_USE, {label, label}),
         "tPL"},
        {kLabel, 19, false, {L"Tpl"}, "tPL", "", "tPL"}, // a case-sensitive server
        {kClient, 19, false, {L"tpl"}, "", "", ""},
        {-1,
         19,
         false,
         {L"tpl"},
         "tpl",
         FormatStringResource(IDS_TEMPLATE_NAME_IN_USE, {"", ""}),
         "tpl"},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(std::string("'") + r.typed + "' form " + std::to_string(r.form));
        // The dialog is not handed the level or the case rule, so the row puts both into the
        // shared state before the dialog is built.
        state->m_ServerState.m_ServerLevel = r.level;
        state->m_ServerState.m_NoCase = r.noCase;
        shown.clear();
        icons.clear();
        CTemplateNameDlg dialog(nullptr);
        dialog.m_TemplateName = "tpl";
        dialog.m_NewName = "ws";
        // The dialog gets a pointer, not a copy. The list belongs to rows, which outlives each
        // dialog of the loop.
        dialog.m_pNamesInUse = &r.inUse;
        dialog.m_FormType = r.form;
        bool stayed = false;
        dialog.CallAfter(
            [&]
            {
                auto* edit = Find<wxTextCtrl>(&dialog, IDC_TEMPLATE_NAME_NEW);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->GetValue(), "ws");
                EXPECT_EQ(Find<wxTextCtrl>(&dialog, IDC_TEMPLATE_NAME_TEMPLATE)->GetValue(), "tpl");
                edit->ChangeValue(r.typed);
                DialogsFixture::Click(&dialog, wxID_OK);
                if (!dialog.IsModal()) return;
                stayed = true;
                EXPECT_EQ(edit->GetValue(), r.kept); // the trimmed text stays
                DialogsFixture::Click(&dialog, wxID_CANCEL);
            });
        const int answer = dialog.DoModal();
        // Holds after Cancel too: the refused OK has already stored the trimmed text, and
        // cancelling does not bring "ws" back.
        EXPECT_EQ(dialog.m_NewName, r.kept);
        EXPECT_EQ(answer, r.message.empty() ? IDOK : IDCANCEL);
        EXPECT_EQ(stayed, !r.message.empty());
        ASSERT_EQ(shown.size(), r.message.empty() ? 0u : 1u);
        if (!r.message.empty())
        {
            EXPECT_EQ(shown[0], r.message);
            // A refusal here carries the warning icon, where the prompt for a new object shows the
            // error icon.
            EXPECT_EQ(icons[0], unsigned(MB_ICONWARNING));
        }
    }
    state->m_ServerState.m_NoCase = false;
}

// Checks the caption and the explaining text for each form type, and that an unknown type such as
// -1 is not given the client's wording.
TEST_F(NamePrompts, TemplateNameTextsByFormType)
{
    const struct
    {
        int form;
        int caption, text; // 0: the template's own
        const char* shot;
    } rows[] = {
        {CTemplateNameDlg::kFormClient, IDS_TEMPLATE_NAME_CLIENT_CAPTION,
         IDS_TEMPLATE_NAME_CLIENT_TEXT, "template-name-client.png"},
        {CTemplateNameDlg::kFormLabel, IDS_TEMPLATE_NAME_LABEL_CAPTION,
         IDS_TEMPLATE_NAME_LABEL_TEXT, "template-name-label.png"},
        {-1, 0, 0, nullptr},
    };
    // The row with form -1 has no string ids to compare with, so its texts are kept here and
    // judged after the loop.
    wxString templateCaption, templateText;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.form);
        // An empty list instead of a null pointer. It is declared before the dialog and so is
        // destroyed after it.
        const std::vector<std::wstring> none;
        CTemplateNameDlg dialog(nullptr);
        dialog.m_TemplateName = "release-template";
        dialog.m_pNamesInUse = &none;
        dialog.m_FormType = r.form;
        dialog.CallAfter(
            [&]
            {
                auto* text = Find<wxStaticText>(&dialog, IDC_TEMPLATE_NAME_TEXT);
                ASSERT_NE(text, nullptr);
                if (r.caption)
                {
                    EXPECT_EQ(dialog.GetTitle(), LoadStringResource(r.caption));
                    EXPECT_EQ(text->GetLabel(), LoadStringResource(r.text));
                }
                else
                {
                    templateCaption = dialog.GetTitle();
                    templateText = text->GetLabel();
                }
                if (r.shot)
                {
                    // Typed for the screenshot alone, since the dialog is cancelled right after.
                    Find<wxTextCtrl>(&dialog, IDC_TEMPLATE_NAME_NEW)->ChangeValue("release-2");
                    SaveScreenshot(r.shot, &dialog, true);
                }
                DialogsFixture::Click(&dialog, wxID_CANCEL);
            });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    // Another form type keeps the template's texts.
    EXPECT_FALSE(templateCaption.empty());
    // Fails if an unknown form type fell back to the client's caption.
    EXPECT_NE(templateCaption, LoadStringResource(IDS_TEMPLATE_NAME_CLIENT_CAPTION));
    EXPECT_NE(templateText, LoadStringResource(IDS_TEMPLATE_NAME_CLIENT_TEXT));
}
