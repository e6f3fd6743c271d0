// The file type dialog: the type text by server level, and OK kept off
// while the text would be empty.
#include "CFileType.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include <functional>
#include <string>
#include <vector>

using namespace guiplatform;

// Compose builds the text from a base, a storage choice and the letters. The letters come out in a
// fixed order whatever order they were set in: W then X gives text+xw. Storage that does not fit
// its base is dropped without a word, and the server level decides which letters are left out.
TEST(FileTypeText, ComposedByServerLevel)
{
    using F = CFileType;
    struct Row
    {
        const char* name;
        // Choices by position, with -1 for none. With no base the text starts at the plus sign,
        // and with nothing set at all it is empty.
        int base, storage;
        // Positions in Type::flags that are to be switched on.
        std::vector<int> flags;
        // The count is written after S only from kLevelUtf16Type on: binary+S16 at that level,
        // binary+S one below it. The other rows give a count too, and it has no effect on them.
        int revisions, level;
        const char* text;
    } rows[] = {
        {"letters in order", 0, 0, {F::kFlagW, F::kFlagX}, 1, 30, "text+xw"},
        {"binary takes no +C", 1, 1, {}, 1, 30, "binary"},
        {"text takes no +D", 0, 2, {}, 1, 30, "text"},
        {"+D on binary", 1, 2, {}, 1, 30, "binary+D"},
        {"+F on any base, letters after it", 0, 3, {F::kFlagX}, 1, 30, "text+Fx"},
        {"modifiers only", -1, -1, {F::kFlagX}, 1, 30, "+x"},
        {"modifiers only, nothing set", -1, -1, {}, 1, 30, ""},
        {"+S with its count", 1, 0, {F::kFlagS}, 16, kLevelUtf16Type, "binary+S16"},
        {"+S without a count below", 1, 0, {F::kFlagS}, 16, kLevelUtf16Type - 1, "binary+S"},
        {"o and k: o", 0, 0, {F::kFlagK, F::kFlagO}, 1, kLevelModTimeModifier, "text+o"},
        {"o and k on an old server: k",
         0,
         0,
         {F::kFlagK, F::kFlagO},
         1,
         kLevelModTimeModifier - 1,
         "text+k"},
        {"m and l left out below their levels",
         0,
         0,
         {F::kFlagM, F::kFlagL},
         1,
         kLevelModTimeModifier,
         "text+m"},
        {"every letter",
         6,
         0,
         {F::kFlagX, F::kFlagW, F::kFlagK, F::kFlagM, F::kFlagL, F::kFlagS},
         2,
         30,
         "utf16+xwkmlS2"},
    };
    for (const Row& r : rows)
    {
        // Puts the row's name into any failure message, since all rows run through the same check.
        SCOPED_TRACE(r.name);
        F::Type type;
        type.base = r.base;
        type.storage = r.storage;
        for (int f : r.flags)
            type.flags[f] = true;
        type.storedRevisions = r.revisions;
        EXPECT_EQ(F::Compose(type, r.level).ToStdString(), r.text);
    }
}

namespace
{
template <class T> T* Find(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// Does what a click does: sets the control, then sends the event that the change by code does not
// send. A radio button can only be switched on, so on counts for check boxes and for the value in
// the event.
void Send(wxWindow* dialog, uint32_t id, bool on)
{
    wxWindow* w = dialog->FindWindow(CommandIds::ToWx(id));
    ASSERT_NE(w, nullptr) << id;
    wxEventType type = wxEVT_CHECKBOX;
    if (auto* box = dynamic_cast<wxCheckBox*>(w))
        box->SetValue(on);
    else if (auto* radio = dynamic_cast<wxRadioButton*>(w))
    {
        radio->SetValue(true);
        type = wxEVT_RADIOBUTTON;
    }
    wxCommandEvent event(type, w->GetId());
    event.SetEventObject(w);
    event.SetInt(on);
    w->GetEventHandler()->ProcessEvent(event);
}
} // namespace

// The test installs its own hook, which refers to a local of the test. Clearing it here also
// covers a test that ends early.
class FileTypeDialog : public DialogsFixture
{
protected:
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
};

// Each row opens a new dialog on a type, acts on it while it is modal and presses OK. In the row
// for k and o, text+ko becomes plain text, because o does not stand without k. In the last row the
// unknown Q is warned about once and dropped, and x is kept.
TEST_F(FileTypeDialog, OpensOnTheRowsTypeAndRefusesAnEmptyType)
{
    // Set directly, as no server is connected; the level decides which letters the dialog can
    // offer and compose.
    state->m_ServerState.m_ServerLevel = 30;
    std::vector<std::wstring> warned;
    SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned)
        {
            warned.push_back(text.ToStdWstring());
            return IDOK;
        });
    struct Row
    {
        const char* name;
        // A row as a file list shows it: path, revision and the type in angle brackets. The dialog
        // has to pick the type out of it.
        const char* row;
        int mode;
        std::function<void(CFileType&)> act;
        int answer;
        const char* type;
        bool warned;
    } rows[] = {
        {"the row's type comes back unchanged", "//depot/a.c#3 <text+x>", 0, [](CFileType&) {},
         IDOK, "text+x", false},
        {"a letter set is added", "//depot/a.c#3 <binary>", 0,
         [](CFileType& d) { Send(&d, IDC_FILE_TYPE_W, true); }, IDOK, "binary+w", false},
        {"the modifiers-only mode starts empty, OK off until a letter", "//depot/a.c#3 <text+x>", 1,
         [](CFileType& d)
         {
             // In this mode the row's own type is not taken over, so the text is empty until a
             // letter is set.
             EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
             EXPECT_FALSE(d.FindWindow(CommandIds::ToWx(IDC_FILE_TYPE_TEXT))->IsEnabled());
             Send(&d, IDC_FILE_TYPE_K, true);
             EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
         },
         IDOK, "+k", false},
        {"back to the whole type restores it", "//depot/a.c#3 <text+x>", 0,
         [](CFileType& d)
         {
             Send(&d, IDC_FILE_TYPE_MODIFIERS_ONLY, true);
             EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
             // The base was only put aside by the modifiers-only choice. Going back brings the
             // whole text+x again, and with it OK.
             Send(&d, IDC_FILE_TYPE_WHOLE, true);
             EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
         },
         IDOK, "text+x", false},
        {"clearing k clears o", "//depot/a.c#3 <text+ko>", 0,
         [](CFileType& d) { Send(&d, IDC_FILE_TYPE_K, false); }, IDOK, "text", false},
        {"an unknown letter warns first", "//depot/a.c#3 <text+xQ>", 0, [](CFileType&) {}, IDOK,
         "text+x", true},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Shared by all rows, so it is emptied to count the warnings of this row only.
        warned.clear();
        CFileType dialog(nullptr);
        // The type and mode are given before DoModal, as the controls are set from them when the
        // dialog opens.
        dialog.m_CurrentType = r.row;
        dialog.m_Mode = r.mode;
        dialog.CallAfter(
            [&]
            {
                r.act(dialog);
                // The press is sent to the button's handler as an event, with no mouse or focus
                // needed.
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                ok.SetEventObject(dialog.FindWindow(wxID_OK));
                dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
                // If OK was refused, the row ends with the cancel answer and fails the check below
                // instead of hanging.
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
        EXPECT_EQ(dialog.DoModal(), r.answer);
        EXPECT_EQ(dialog.m_NewType.ToStdString(), r.type);
        EXPECT_EQ(warned.size(), r.warned ? 1u : 0u);
    }
}
