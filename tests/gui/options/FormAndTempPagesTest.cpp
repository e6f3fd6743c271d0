// The form page's font (fixed-pitch faces, points shown and pixels
// stored) and options, and the temporary folder's write test, through the
// preferences dialog.
#include "CSpecsPage.h"
#include "CTempDirPage.h"
#include "PagesFixture.h"
#include "QxFolderPicker.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/fontenum.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace guiplatform;
namespace fs = std::filesystem;

namespace
{
// Applies font, form and temporary-folder choices through the preferences dialog and checks what
// reaches the store. The font tests fix the resolution at 96 pixels per inch, so that points in
// the page and pixels in the store convert to the same numbers on every display. The folder tests
// build real directories with chosen modes under the fixture's home, then check both the stored
// settings and what the write test left on disk. In both groups a known value is stored before the
// page opens, since a refused or failed apply is recognised by that value surviving.
struct FormPage : PagesFixture
{
    void SetUp() override
    {
        PagesFixture::SetUp();
        CSpecsPage::s_PixelsPerInch = 96;
    }
    void TearDown() override
    {
        // The resolution is a static member, so a value left at 96 would carry over into later
        // tests.
        CSpecsPage::s_PixelsPerInch = 0;
        PagesFixture::TearDown();
    }
    CSpecsPage* Page() { return dialog->GetPage<CSpecsPage>(IDD_PREF_PAGE_FORMS); }
    // A face the display has in fixed pitch.
    wxString FixedFace()
    {
        // The second argument limits the list to fixed-pitch faces. Names of 32 characters or more
        // are passed over because the page does not list them either. With no match the result is
        // empty, and callers must check for that before they store it.
        for (const wxString& face : wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, true))
            if (face.length() < 32) return face;
        return wxString();
    }
};

// Gives the bare names in a folder. The error code makes a folder that cannot be opened give an
// empty set instead of an exception.
std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}
} // namespace

TEST_F(FormPage, PointsAndPixelsConvertWithRounding)
{
    struct Case
    {
        int pixels, points;
    };
    // At 96 pixels per inch: a point is 4/3 of a pixel, halves away from 0.
    const Case toPoints[] = {{13, 10}, {11, 8}, {12, 9}, {15, 11}, {16, 12}, {2, 2}, {0, 0}};
    for (const Case& c : toPoints)
        EXPECT_EQ(CSpecsPage::PixelsToPoints(c.pixels, 96), c.points) << c.pixels;
    // The other way is points * 96 / 72: 10 gives 13.33 and so 13, 14 gives 18.67 and so 19. Each
    // pair must hold exactly, since the store keeps whole pixels.
    const Case toPixels[] = {{13, 10}, {11, 8}, {12, 9}, {19, 14}, {9, 7}, {64, 48}};
    for (const Case& c : toPixels)
        EXPECT_EQ(CSpecsPage::PointsToPixels(c.points, 96), c.pixels) << c.points;
    // -3 * 1 / 2 is -1.5, which rounds away from zero to -2. A zero divisor gives -1 instead of a
    // division fault.
    EXPECT_EQ(CSpecsPage::MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(CSpecsPage::MulDiv(1, 1, 0), -1);
}

TEST_F(FormPage, OnlyFixedPitchFacesWithTheStandardSizes)
{
    const wxString face = FixedFace();
    ASSERT_FALSE(face.empty()) << "the display has no fixed-pitch face";
    ASSERT_TRUE(S().SetDialogFontFace(face.ToStdWstring()) && S().SetDialogFontSize(13));
    ASSERT_NE(Open(IDD_PREF_PAGE_FORMS), nullptr);
    auto* faces = Find<wxComboBox>(IDC_PREF_FORMS_FACE);
    const wxArrayString fixed = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, true);
    std::set<wxString> fixedSet(fixed.begin(), fixed.end());
    ASSERT_GT(faces->GetCount(), 0u);
    std::set<wxString> seen;
    for (unsigned i = 0; i < faces->GetCount(); ++i)
    {
        const wxString f = faces->GetString(i);
        EXPECT_TRUE(fixedSet.count(f)) << f;
        EXPECT_LT(f.length(), 32u) << f;
        // Compared in lower case, so two entries that differ only in case count as the same face.
        EXPECT_TRUE(seen.insert(f.Lower()).second) << "twice: " << f;
    }
    // Without arguments the enumerator gives the proportional faces too. Those outside the fixed
    // set must not be found in the box.
    for (const wxString& f : wxFontEnumerator::GetFacenames())
        if (!fixedSet.count(f))
        {
            EXPECT_EQ(faces->FindString(f), wxNOT_FOUND) << f;
        }
    auto* sizes = Find<wxComboBox>(IDC_PREF_FORMS_SIZE);
    ASSERT_EQ(sizes->GetCount(), CSpecsPage::StandardSizes().size());
    EXPECT_EQ(sizes->GetString(0), "8");
    EXPECT_EQ(sizes->GetString(14), "48");
    // 13 pixels at 96 per inch.
    EXPECT_EQ(Text(IDC_PREF_FORMS_FACE), face);
    EXPECT_EQ(Text(IDC_PREF_FORMS_SIZE), "10");
}

TEST_F(FormPage, TheSampleAndWhatTheApplyStores)
{
    const wxString face = FixedFace();
    ASSERT_FALSE(face.empty());
    ASSERT_TRUE(S().SetDialogFontFace(face.ToStdWstring()) && S().SetDialogFontSize(13));
    Open(IDD_PREF_PAGE_FORMS);
    {
        SCOPED_TRACE("a listed size, chosen");
        // 12 points are 12 * 96 / 72 = 16 pixels, the number both the sample and the store must
        // show.
        Pick(IDC_PREF_FORMS_SIZE, "12");
        EXPECT_EQ(Page()->SampleHeight(), 16);
        Apply();
        EXPECT_EQ(Stored("DialogFontSize"), "16");
        EXPECT_EQ(Stored("DialogFontFace"), face.ToStdString());
    }
    {
        SCOPED_TRACE("a typed size that is not listed stays, and the sample uses it");
        // 13 points are 17.33 pixels, so the sample is 17 high. Nothing is applied here; the size
        // waits in the page until the apply of the next block stores it.
        Type(IDC_PREF_FORMS_SIZE, "13");
        LeaveFocus(IDC_PREF_FORMS_SIZE);
        EXPECT_EQ(Text(IDC_PREF_FORMS_SIZE), "13");
        EXPECT_EQ(Page()->SampleHeight(), 17);
        EXPECT_EQ(Page()->SampleFont().GetPixelSize().GetHeight() > 0, true);
    }
    {
        SCOPED_TRACE("bold italic stores weight and italic");
        Pick(IDC_PREF_FORMS_STYLE, LoadStringResource(IDS_FONT_STYLE_BOLD_ITALIC));
        EXPECT_EQ(Page()->SampleFont().GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_EQ(Page()->SampleFont().GetStyle(), wxFONTSTYLE_ITALIC);
        SaveScreenshot("pref-forms-page.png", dialog, true);
        Apply();
        EXPECT_EQ(Stored("DialogFontSize"), "17");
        EXPECT_EQ(Stored("DialogFontWeight"), "700");
        EXPECT_EQ(Stored("DialogFontItalic"), "1");
    }
    {
        SCOPED_TRACE("reopened, the stored font shows");
        // The stored 17 pixels come back as 12.75 points, shown as 13, so the typed size survives
        // the round trip through whole pixels.
        Open(IDD_PREF_PAGE_FORMS);
        EXPECT_EQ(Text(IDC_PREF_FORMS_SIZE), "13");
        EXPECT_EQ(Text(IDC_PREF_FORMS_STYLE), LoadStringResource(IDS_FONT_STYLE_BOLD_ITALIC));
    }
}

TEST_F(FormPage, FormOptionsTextsAndTheWrap)
{
    struct Case
    {
        const char* typed;
        const char* stored;
    };
    // Two lines is the least: 0, 1 and an empty text are all stored as 2 without being refused.
    const Case lines[] = {{"0", "2"}, {"1", "2"}, {"", "2"}, {"5", "5"}, {"9", "9"}};
    for (const Case& c : lines)
    {
        SCOPED_TRACE(c.typed);
        Open(IDD_PREF_PAGE_FORMS);
        Type(IDC_PREF_FORMS_MIN_LINES, c.typed);
        Apply();
        EXPECT_EQ(Stored("MinMultiLineSize"), c.stored);
    }
    {
        SCOPED_TRACE("a wrap below 10 with wrapping ticked");
        Open(IDD_PREF_PAGE_FORMS);
        EXPECT_FALSE(Enabled(IDC_PREF_FORMS_WRAP_WIDTH));
        Check(IDC_PREF_FORMS_WRAP, true);
        EXPECT_TRUE(Enabled(IDC_PREF_FORMS_WRAP_WIDTH));
        Type(IDC_PREF_FORMS_WRAP_WIDTH, "5");
        Apply();
        // The width is stored even when it is too small, but the wrap switch is stored as off. The
        // box in the page stays ticked, so typing 60 and applying again is enough to store the
        // switch as 1.
        EXPECT_EQ(Count(LoadStringResource(IDS_DESC_WRAP_TOO_SMALL)), 1);
        EXPECT_EQ(Stored("DescWrap"), "5");
        EXPECT_EQ(Stored("DescWrapSw"), "0");
        Type(IDC_PREF_FORMS_WRAP_WIDTH, "60");
        Apply();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Stored("DescWrap"), "60");
        EXPECT_EQ(Stored("DescWrapSw"), "1");
    }
    {
        SCOPED_TRACE("a failed write: the texts wait, message 130 twice");
        ASSERT_TRUE(S().SetMinMultiLineSize(L"3"));
        Open(IDD_PREF_PAGE_FORMS);
        Type(IDC_PREF_FORMS_MIN_LINES, "7");
        // Switched on only after the 3 is stored and the page is open, so that it hits the writes
        // of the apply alone. The -1 afterwards lets writes succeed again for the rest of the
        // test.
        FailWritesFrom(0);
        Apply();
        FailWritesFrom(-1);
        EXPECT_EQ(Count(LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED)), 2);
        EXPECT_EQ(Stored("MinMultiLineSize"), "3");
    }
}

namespace
{
struct TempPage : PagesFixture
{
    std::string Folder(const std::string& name, mode_t mode)
    {
        const std::string path = home + "/" + name;
        fs::create_directories(path);
        // The mode is set separately because the one given at creation is cut by the process's
        // umask. A folder meant to be writable by others, such as 0777, might otherwise not be.
        chmod(path.c_str(), mode);
        return path;
    }
};
} // namespace

TEST_F(TempPage, TheWriteTestOfEachFolder)
{
    const std::string oldName = "quorl.quorltempdir.test";
    const std::string good = Folder("good", 0700);
    ASSERT_TRUE(S().SetTempFiles(fs::path(good).wstring()));
    // Never created by the test. It is where the planted link points, so if it exists after an
    // apply, the write test has written through the link.
    const std::string target = home + "/target";
    struct Case
    {
        const char* name;
        std::string folder;
        bool passes;
        std::set<std::string> left;
    };
    // A folder this user can't write: root writes through modes.
    const std::string readOnly = geteuid() == 0 ? "/proc/sys" : Folder("readonly", 0500);
    const std::string linked = Folder("linked", 0700);
    ASSERT_EQ(symlink(target.c_str(), (linked + "/" + oldName).c_str()), 0);
    // The last column is what the folder must hold afterwards. For the read-only folder it is a
    // listing taken before the apply; for the linked one it is the link itself, which has to stay.
    // Any test file left behind would show up as an extra name.
    const Case cases[] = {
        {"not there yet", home + "/new/tmp", true, {}},
        {"read-only", readOnly, false, Entries(readOnly)},
        {"others may write", Folder("shared", 0777), false, {}},
        {"a link at the old name", linked, true, {oldName}},
        {"unchanged, still tested", good, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stored anew for each case, because a passing case replaces it. The last case needs it
        // too: its folder counts as unchanged only if good is the stored one.
        ASSERT_TRUE(S().SetTempFiles(fs::path(good).wstring()));
        // Both start from values other than the ones chosen below. A refused folder must leave
        // them at 0 and 2, which shows that it holds back the page's other settings as well.
        ASSERT_TRUE(S().SetExplorer(0) && S().SetDefaultDnDfromExp(2));
        ASSERT_NE(Open(IDD_PREF_PAGE_TEMP_FILES), nullptr);
        // The blanks around the path must not reach the store: the expected value is the bare
        // path.
        Type(IDC_PREF_TEMP_FOLDER, " " + c.folder + " ");
        Choose(IDC_PREF_TEMP_EXPLORER_OTHER);
        Choose(IDC_PREF_TEMP_DROP_ADD);
        Apply();
        EXPECT_EQ(Stored("TempFiles"), c.passes ? c.folder : good);
        EXPECT_EQ(Stored("Explorer"), c.passes ? "1" : "0");
        EXPECT_EQ(Stored("DefaultDnDfromExp", "Settings"), c.passes ? "0" : "2");
        if (c.passes)
            EXPECT_TRUE(boxes.empty());
        else
        {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[0].text, LoadStringResource(IDS_TEMP_FOLDER_NOT_WRITABLE));
            EXPECT_EQ(boxes[1].text, LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED));
        }
        EXPECT_EQ(Entries(c.folder), c.left);
        EXPECT_FALSE(fs::exists(target));
    }
    {
        SCOPED_TRACE("an unchanged folder that others came to write is refused");
        ASSERT_TRUE(S().SetTempFiles(fs::path(good).wstring()));
        // Write permission for the group alone is enough for a refusal. No text is typed, so the
        // test must run on the stored folder too.
        chmod(good.c_str(), 0770);
        Open(IDD_PREF_PAGE_TEMP_FILES);
        Apply();
        EXPECT_EQ(Count(LoadStringResource(IDS_TEMP_FOLDER_NOT_WRITABLE)), 1);
    }
    {
        SCOPED_TRACE("an empty folder text");
        // The mode goes back first, so that the refusal below can come only from the blank text.
        chmod(good.c_str(), 0700);
        Open(IDD_PREF_PAGE_TEMP_FILES);
        Type(IDC_PREF_TEMP_FOLDER, "  ");
        Apply();
        EXPECT_EQ(Count(LoadStringResource(IDS_TEMP_FOLDER_NOT_WRITABLE)), 1);
        EXPECT_EQ(Stored("TempFiles"), good);
    }
}

TEST_F(TempPage, ExplorerChoiceAndProgram)
{
    ASSERT_TRUE(S().SetExplorer(0));
    ASSERT_NE(Open(IDD_PREF_PAGE_TEMP_FILES), nullptr);
    SaveScreenshot("pref-tempdir-page.png", dialog, true);
    EXPECT_FALSE(Enabled(IDC_PREF_TEMP_EXPLORER_APP));
    EXPECT_TRUE(Enabled(IDC_PREF_TEMP_TWO_PANES));
    Choose(IDC_PREF_TEMP_EXPLORER_OTHER);
    EXPECT_TRUE(Enabled(IDC_PREF_TEMP_EXPLORER_APP));
    EXPECT_FALSE(Enabled(IDC_PREF_TEMP_TWO_PANES));
    // Stored as typed, less one trailing separator.
    Type(IDC_PREF_TEMP_EXPLORER_APP, "/usr/bin/nautilus/");
    Apply();
    EXPECT_EQ(Stored("AltExplorer"), "/usr/bin/nautilus");
    EXPECT_EQ(Stored("Explorer"), "1");
}

TEST_F(TempPage, TheFolderPickerStartsAtTheTypedFolder)
{
    // Both are closed to others, since the chosen one has to pass the write test when it is
    // applied.
    const std::string start = Folder("start", 0700), chosen = Folder("chosen", 0700);
    ASSERT_NE(Open(IDD_PREF_PAGE_TEMP_FILES), nullptr);
    Type(IDC_PREF_TEMP_FOLDER, start);
    wxString seenStart, seenTitle;
    // The hook answers in place of a real picker, which would wait for a user. It captures locals
    // by reference, so it has to be removed before the test returns.
    SetFolderPickerHook(
        [&](wxWindow*, const wxString& initial, const wxString& title, long)
        {
            seenStart = initial;
            seenTitle = title;
            return wxString(chosen);
        });
    Click(page_, CommandIds::ToWx(IDC_PREF_TEMP_BROWSE));
    SetFolderPickerHook(nullptr);
    EXPECT_EQ(seenStart, start);
    EXPECT_EQ(seenTitle, LoadStringResource(IDS_BROWSE_FOLDER_TITLE));
    EXPECT_EQ(Text(IDC_PREF_TEMP_FOLDER), chosen);
    Apply();
    EXPECT_EQ(Stored("TempFiles"), chosen);
}
