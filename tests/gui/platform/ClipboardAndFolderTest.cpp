// The clipboard's text and the folder picker, in a (virtual) display.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/timer.h>

#include <cstdlib>

#include "GuiTestSupport.h"
#include "QxClipboard.h"
#include "QxFolderPicker.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

using namespace guiplatform;

namespace
{
// Gives an empty text when the clipboard can't be opened or holds no text. Close is reached only
// after a successful Open.
wxString ClipboardText()
{
    wxString text;
    if (wxTheClipboard->Open())
    {
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
            text = data.GetText();
        wxTheClipboard->Close();
    }
    return text;
}
} // namespace

// The line break and the non-ASCII letter must come back unchanged. Copying an empty text must
// leave the previous one in place, so the second read still gives the first text.
TEST(Clipboard, CopiedTextIsReadBackAndAnEmptyTextChangesNothing)
{
    const wxString text =
        wxString::FromUTF8("//depot/main/a.c#3 - edit change 12 (text) \xc3\xa9\n2nd line");
    CopyTextToClipboard(text);
    EXPECT_EQ(ClipboardText(), text);

    CopyTextToClipboard(wxString());
    EXPECT_EQ(ClipboardText(), text);

    CopyTextToClipboard("again");
    EXPECT_EQ(ClipboardText(), "again");
}

TEST(FolderPicker, AnswersAreCheckedAsFoldersOfTheFileSystem)
{
    // CreateTempFileName makes a file to reserve the name, so it has to be removed before a folder
    // of that name can be made.
    wxString dir = wxFileName::CreateTempFileName("quorl-pick");
    wxRemoveFile(dir);
    ASSERT_TRUE(wxMkdir(dir));
    std::vector<std::pair<wxString, unsigned>> boxes;
    // Message boxes are recorded and answered with OK at once; a real one would block the test.
    SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned type)
        {
            boxes.emplace_back(text, type);
            return IDOK;
        });
    // An empty answer is a cancel and brings no box, whereas a missing folder or a relative path
    // gives an empty result with one error box.
    struct Row
    {
        wxString initial, answer;
        unsigned flags;
        wxString start, result;
        bool box;
    } rows[] = {
        {dir, dir, kBrowseNewStyle, dir, dir, false},
        {"/no/such/folder", "/", 0, "", "/", false}, // a start that is no folder is not used
        {dir, "", kBrowseNewStyle, dir, "", false},  // cancelled
        {dir, dir + "/gone", 0, dir, "", true},      // not a folder of the file system
        {dir, "relative/path", 0, dir, "", true},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.answer.utf8_string());
        boxes.clear();
        wxString start, title;
        long style = 0;
        // The hook stands in for the picker and keeps what it was given. It refers to the row and
        // to locals of this round, so each round sets a new one.
        SetFolderPickerHook(
            [&](wxWindow*, const wxString& s, const wxString& t, long st)
            {
                start = s;
                title = t;
                style = st;
                return r.answer;
            });
        EXPECT_EQ(BrowseForFolder(nullptr, r.initial, "Pick the root", r.flags), r.result);
        EXPECT_EQ(start, r.start);
        EXPECT_EQ(title, "Pick the root");
        // The must-exist style is present exactly when the new-style flag is absent.
        EXPECT_EQ((style & wxDD_DIR_MUST_EXIST) == 0, (r.flags & kBrowseNewStyle) != 0);
        // This has to stop the test on a wrong count, because boxes[0] is read next.
        ASSERT_EQ(boxes.size(), r.box ? 1u : 0u);
        if (r.box)
        {
            EXPECT_EQ(boxes[0].first, LoadStringResource(IDS_FOLDER_NOT_IN_FILE_SYSTEM));
            EXPECT_EQ(boxes[0].second & MB_ICONMASK, unsigned(MB_ICONHAND));
        }
    }
    // Both hooks refer to locals of this test and must be gone before it returns.
    SetFolderPickerHook(nullptr);
    SetMessageBoxHook(nullptr);
    wxRmdir(dir);
}

// BrowseForFolder blocks in the picker's modal loop, so a timer that fires inside that loop does
// the checking and closes the picker. At 100 ms a tick it gives up on the 101st miss, after about
// ten seconds.
TEST(FolderPicker, ShowsThePickerAtTheInitialFolder)
{
    wxString dir = wxFileName::CreateTempFileName("quorl-pick");
    wxRemoveFile(dir);
    ASSERT_TRUE(wxMkdir(dir));
    // The picker is looked for while it runs, then closed.
    bool seen = false;
    int tries = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   wxDirDialog* dialog = ShownFolderPicker();
                   if (dialog && dialog->IsShown())
                   {
                       seen = true;
                       timer.Stop();
                       EXPECT_EQ(dialog->GetMessage(), "Choose the client root");
                       SaveScreenshot("quorl-folder-picker.png", dialog);
                       // Ending with cancel lets BrowseForFolder return, and with an empty folder.
                       dialog->EndModal(wxID_CANCEL);
                   }
                   else if (++tries > 100)
                   {
                       timer.Stop();
                       ADD_FAILURE() << "the picker did not show";
                       if (dialog) dialog->EndModal(wxID_CANCEL);
                   }
               });
    timer.Start(100);
    EXPECT_EQ(BrowseForFolder(nullptr, dir, "Choose the client root", kBrowseNewStyle), "");
    EXPECT_TRUE(seen);
    wxRmdir(dir);
}
