// The program associations: the extension parser, the dialogs that add
// or change an association (read back from the registry keys) and the
// list block of the program pages.
#include "CDiffAssocDlg.h"
#include "CEditAssocDlg.h"
#include "CQxAssocList.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <map>

using namespace guiplatform;

namespace
{
using Stored = std::map<std::string, std::string>;

// Null if the id is missing or belongs to another kind of control.
wxTextCtrl* Edit(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// Message boxes are answered with IDOK and their texts kept in boxes, so a test can check which
// message came up, or that none did.
struct Associations : DialogsFixture
{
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
    // The registry key of a kind, as the next start reads it.
    Stored Key(const char* section)
    {
        std::vector<std::pair<std::string, platform::RegistryValue>> values;
        state->m_Settings.Profile().ReadSection(section, values);
        // The map sorts by name, so comparisons do not depend on the order of the entries in the
        // store.
        Stored out;
        for (const auto& [name, value] : values)
            out[name] = value.text;
        return out;
    }
    // Types into the dialog and presses OK; a dialog still open is
    // cancelled. The result of DoModal.
    static int Type(CQxAssocDlg& dialog, const wxString& extensions, const wxString& program,
                    bool* extensionEnabled = nullptr, wxString* title = nullptr)
    {
        // Queued first, since DoModal blocks; the steps run in its loop, while everything captured
        // by reference is still alive.
        dialog.CallAfter(
            [&, extensions, program]
            {
                wxTextCtrl* ext = Edit(&dialog, IDC_ASSOC_EXTENSIONS);
                if (extensionEnabled) *extensionEnabled = ext->IsEnabled();
                if (title) *title = dialog.GetTitle();
                // A disabled edit is left untouched, so the text given for it has no effect.
                if (ext->IsEnabled()) ext->ChangeValue(extensions);
                Edit(&dialog, IDC_ASSOC_PROGRAM)->ChangeValue(program);
                Click(&dialog, wxID_OK);
                // OK leaves the dialog open when it refuses the input. Cancelling turns that into
                // IDCANCEL, which the refusal tests look for; without it DoModal would not return.
                if (dialog.IsModal()) Click(&dialog, wxID_CANCEL);
            });
        return dialog.DoModal();
    }
    std::vector<wxString> boxes;
};
} // namespace

TEST_F(Associations, ParseExtensionsTable)
{
    const wxString bad = LoadStringResource(IDS_ASSOC_BAD_EXTENSION);
    const wxString none = LoadStringResource(IDS_ASSOC_NO_EXTENSION);
    const wxString chars = LoadStringResource(IDS_ASSOC_BAD_CHARACTERS);
    // An empty message means that the text is accepted. Each extension goes to the front of the
    // list, so ".c; .h" gives h, then c. A lone dot is one extension with an empty name, while
    // separators alone name none. Forbidden characters are reported before a bad form: "C:.c" does
    // not start with a dot, yet gets the message about characters.
    const struct
    {
        const char* text;
        wxString message;
        std::list<std::wstring> list;
    } rows[] = {
        {".c; .h", "", {L"h", L"c"}},
        {".c;.h\t.cpp", "", {L"cpp", L"h", L"c"}},
        {" .c ;; \t;.h", "", {L"h", L"c"}},
        {". txt", "", {L"txt"}},
        {".", "", {L""}},
        {".c.h", bad + ".c.h", {}},
        {".c;h", bad + "h", {}},
        {"cpp", bad + "cpp", {}},
        {"C:.c", chars, {}},
        {".c\\x", chars, {}},
        {"dir/.c", chars, {}},
        {"*.c", chars, {}},
        {".c?", chars, {}},
        {".a|.b", chars, {}},
        {"", none, {}},
        // Nothing but separators names no extension: refused, not stored as none.
        {";;;", none, {}},
        {"; \t ;", none, {}},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.text);
        // Starts with an old entry to show that parsing replaces the list, and that a refused text
        // leaves it empty.
        std::list<std::wstring> list{L"old"};
        EXPECT_EQ(CQxAssocDlg::ParseExtensions(r.text, list), r.message);
        EXPECT_EQ(list, r.list);
    }
}

TEST_F(Associations, DialogsStoreEachExtensionUnderTheirKey)
{
    const struct
    {
        const char* name;
        int kind; // 0 editor, 1 diff, 2 merge
        const char* key;
        const char* label; // the program label's text, empty: the template's
    } rows[] = {{"editor", 0, "Associations", ""},
                {"diff", 1, "DiffAssocs", ""},
                {"merge", 2, "MergeAssocs", "merge"}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        std::unique_ptr<CQxAssocDlg> dialog;
        if (r.kind == 0)
            dialog = std::make_unique<CEditAssocDlg>();
        else
        {
            auto diff = std::make_unique<CDiffAssocDlg>();
            // Set while the pointer still has the derived type, and before the dialog is shown: it
            // decides between the diff and the merge key.
            diff->m_bMerge = r.kind == 2;
            dialog = std::move(diff);
        }
        wxString title;
        // Blanks around both fields and mixed separators must not reach the store: three clean
        // extensions, each with the trimmed program.
        ASSERT_EQ(Type(*dialog, "  .c; .h\t.cpp ", "  /usr/bin/tool  ", nullptr, &title), IDOK);
        EXPECT_EQ(title, LoadStringResource(IDS_ASSOC_NEW_TITLE));
        EXPECT_EQ(
            Key(r.key),
            (Stored{{"c", "/usr/bin/tool"}, {"cpp", "/usr/bin/tool"}, {"h", "/usr/bin/tool"}}));
        // The row's text only switches this check on; the expected label comes from the string
        // resource.
        if (*r.label)
        {
            // The label can still be read after DoModal, because closing a modal dialog does not
            // destroy the object held here.
            EXPECT_EQ(dialog->FindWindow(CommandIds::ToWx(IDC_ASSOC_PROGRAM_LABEL))->GetLabel(),
                      LoadStringResource(IDS_ASSOC_MERGE_LABEL));
        }
    }
    // The kinds do not mix.
    EXPECT_EQ(state->m_Settings.GetDiffAssociation(L"c"), L"/usr/bin/tool");
    EXPECT_EQ(state->m_Settings.GetAssociationList().size(), 3u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Associations, DialogRefusesWhatItCannotStore)
{
    const struct
    {
        const char* name;
        const char* extensions;
        const char* program;
        wxString message;
    } rows[] = {
        {"an empty program", ".c", "   ", LoadStringResource(IDS_ASSOC_NO_PROGRAM)},
        {"only semicolons", ";;", "vim", LoadStringResource(IDS_ASSOC_NO_EXTENSION)},
        {"a second dot", ".c.h", "vim", LoadStringResource(IDS_ASSOC_BAD_EXTENSION) + ".c.h"},
        {"a drive colon", "c:.x", "vim", LoadStringResource(IDS_ASSOC_BAD_CHARACTERS)},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Each refusal must bring exactly one message, so those of the row before are dropped.
        boxes.clear();
        CEditAssocDlg dialog;
        EXPECT_EQ(Type(dialog, r.extensions, r.program), IDCANCEL);
        EXPECT_EQ(boxes, std::vector<wxString>{r.message});
        // Holds for each row because nothing has been stored so far; the case that does store
        // something comes after the loop.
        EXPECT_TRUE(Key("Associations").empty());
    }
    {
        SCOPED_TRACE("the dot alone: the empty extension");
        CEditAssocDlg dialog;
        EXPECT_EQ(Type(dialog, ".", "vim"), IDOK);
        // An entry is the extension, a bar and the program, so the empty extension leaves nothing
        // in front of the bar.
        EXPECT_EQ(state->m_Settings.GetAssociationList(), std::vector<std::wstring>{L"|vim"});
    }
}

TEST_F(Associations, EditKeepsTheExtensionAndRefusesAnEmptyProgram)
{
    ASSERT_TRUE(state->m_Settings.SetAssociation(L"txt", L"gedit"));
    // Starts as true, so a false below can come only from the dialog.
    bool enabled = true;
    wxString title;
    {
        CEditAssocDlg dialog;
        // The mode and the presets are set before DoModal, which brings up the controls. The
        // extension carries its dot here, while the stored name, "txt", does not.
        dialog.m_bEdit = 1;
        dialog.m_Extensions = ".txt";
        dialog.m_Program = "gedit";
        // What is typed into the disabled extension edit does not count.
        ASSERT_EQ(Type(dialog, ".doc", "kate", &enabled, &title), IDOK);
    }
    EXPECT_FALSE(enabled);
    EXPECT_EQ(title, LoadStringResource(IDS_ASSOC_EDIT_TITLE));
    EXPECT_EQ(Key("Associations"), (Stored{{"txt", "kate"}}));
    // The second dialog starts from the stored kate. An empty program is refused, and the earlier
    // value has to survive.
    CEditAssocDlg dialog;
    dialog.m_bEdit = 1;
    dialog.m_Extensions = ".txt";
    EXPECT_EQ(Type(dialog, "", ""), IDCANCEL);
    EXPECT_EQ(boxes, std::vector<wxString>{LoadStringResource(IDS_ASSOC_NO_PROGRAM)});
    EXPECT_EQ(Key("Associations"), (Stored{{"txt", "kate"}}));
}

namespace
{
// A page with the list block of the program pages.
struct ListPage : wxDialog
{
    // The buttons carry the ids of the real pages, because CQxAssocList is given only the page and
    // the list and has to find them itself.
    ListPage() : wxDialog(nullptr, wxID_ANY, "page")
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        list = new wxListView(this, CommandIds::ToWx(IDC_ASSOC_LIST), wxDefaultPosition,
                              wxSize(400, 160), wxLC_REPORT);
        sizer->Add(list, 1, wxEXPAND);
        for (uint32_t id : {IDC_ASSOC_ADD, IDC_ASSOC_REMOVE, IDC_ASSOC_EDIT})
            sizer->Add(new wxButton(this, CommandIds::ToWx(id), "button"));
        SetSizerAndFit(sizer);
    }
    wxListView* list;
};
} // namespace

TEST_F(Associations, ListShowsRemovesAndEditsRows)
{
    // Stored in the order c, h, py and shown the other way round: row 0 is py, row 1 is h and row
    // 2 is c.
    for (auto [ext, program] : {std::pair{L"c", L"cc-tool"}, {L"h", L"h-tool"}, {L"py", L"idle"}})
        ASSERT_TRUE(state->m_Settings.SetMergeAssociation(ext, program));
    ListPage page;
    page.Show();
    CQxAssocList assoc(CQxAssocList::kMerge);
    ASSERT_TRUE(assoc.Attach(&page, page.list));
    // The store's order (the newest first), the extension and the program apart.
    ASSERT_EQ(assoc.GetRowCount(), 3);
    EXPECT_EQ(assoc.RowText(0), "py\tidle");
    EXPECT_EQ(page.list->GetItemText(0, 0), "py");
    EXPECT_EQ(page.list->GetItemText(0, 1), "idle");
    // Not focused and nothing selected: Edit and Remove wait.
    EXPECT_FALSE(page.FindWindow(CommandIds::ToWx(IDC_ASSOC_EDIT))->IsEnabled());
    EXPECT_FALSE(page.FindWindow(CommandIds::ToWx(IDC_ASSOC_REMOVE))->IsEnabled());
    EXPECT_TRUE(page.FindWindow(CommandIds::ToWx(IDC_ASSOC_ADD))->IsEnabled());

    // Edit keeps the extension and replaces the program.
    page.list->Select(1);
    // The Edit button opens a modal dialog and does not return before it closes, so the answer has
    // to come from inside its loop. The timer repeats until the dialog is up.
    wxTimer answer;
    wxString preset;
    answer.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    for (wxWindow* w : wxTopLevelWindows)
                        if (auto* d = dynamic_cast<CDiffAssocDlg*>(w); d && d->IsModal())
                        {
                            // Stopped before OK is pressed, so that a later tick cannot answer a
                            // second time.
                            answer.Stop();
                            // Read before the program is overwritten, to record what the dialog
                            // was opened with.
                            preset = Edit(d, IDC_ASSOC_EXTENSIONS)->GetValue() + " " +
                                     Edit(d, IDC_ASSOC_PROGRAM)->GetValue();
                            Edit(d, IDC_ASSOC_PROGRAM)->ChangeValue("meld");
                            Click(d, wxID_OK);
                        }
                });
    answer.Start(30);
    Click(&page, CommandIds::ToWx(IDC_ASSOC_EDIT));
    EXPECT_EQ(preset, ".h h-tool");
    EXPECT_EQ(Key("MergeAssocs"), (Stored{{"c", "cc-tool"}, {"h", "meld"}, {"py", "idle"}}));
    // The edited row keeps its place; it is not moved to the front as the newest entry.
    EXPECT_EQ(assoc.RowText(1), "h\tmeld");

    // Removing several rows removes each, without asking.
    page.list->Select(0);
    page.list->Select(1);
    // Row 2, c, is explicitly left out, so it is the one that must remain.
    page.list->Select(2, false);
    Click(&page, CommandIds::ToWx(IDC_ASSOC_REMOVE));
    EXPECT_EQ(Key("MergeAssocs"), (Stored{{"c", "cc-tool"}}));
    ASSERT_EQ(assoc.GetRowCount(), 1);
    EXPECT_EQ(assoc.RowText(0), "c\tcc-tool");
    EXPECT_TRUE(boxes.empty());

    // A removal that fails is told, not passed over.
    ASSERT_EQ(state->m_Settings.Profile().DeleteProfileValue("MergeAssocs", "c"), 0);
    // The entry was deleted directly in the store, so the list still shows a row whose removal now
    // fails. The user gets the message, and the row leaves the list all the same.
    page.list->Select(0);
    Click(&page, CommandIds::ToWx(IDC_ASSOC_REMOVE));
    EXPECT_EQ(boxes, std::vector<wxString>{LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED)});
    EXPECT_EQ(assoc.GetRowCount(), 0);
    SaveScreenshot("assoc-list.png", &page, true);
}
