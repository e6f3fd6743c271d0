/*
 * Checks the about box in two stages: the static helpers that build its text runs, build date and
 * logo choice, then a real dialog built from the same sample data. The dialog's text control must
 * hold just what the helpers produce, so the text format is spelled out in the first test alone.
 * The later tests cover modal opening, layout and copying to the clipboard.
 */
#include "CQxAboutDialog.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "LanguageModuleTest.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace guiplatform;

namespace
{
class AboutDialog : public LanguageModuleTest
{
protected:
    static CQxAboutDialog::VersionData Data()
    {
        // Filled by position: the first three values come out under "Quorl", the last three under
        // "Language resources".
        return {"2014.1 BETA 20.0000",     "May 28 2015",
                "Copyright (C) Tessaryn.", "2014.1 BETA 20.0000",
                "English (United States)", "Module legal."};
    }
};
} // namespace

TEST_F(AboutDialog, TextPiecesAndVersionsWithoutTheirLastDot)
{
    auto runs = CQxAboutDialog::TextRuns(Data());
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_TRUE(runs[0].bold);
    EXPECT_EQ(runs[0].text, "Quorl");
    EXPECT_TRUE(runs[2].bold);
    EXPECT_EQ(runs[2].text, "Language resources");
    EXPECT_EQ(CQxAboutDialog::PlainText(runs),
              "Quorl\n\tVersion 2014.1 BETA 200000\n\tMay 28 2015\n\tCopyright (C) Tessaryn.\n\n"
              "\tLanguage resources\n\tVersion 2014.1 BETA 200000\n\tEnglish (United "
              "States)\n\tModule legal.\n");

    // A version without "." leaves the texts before it alone.
    CQxAboutDialog::VersionData d = Data();
    d.libraryVersion = "2014";
    // The full stop after "Tessaryn" is the one at risk, being the nearest dot before "2014".
    EXPECT_NE(CQxAboutDialog::PlainText(CQxAboutDialog::TextRuns(d))
                  .find("Tessaryn.\n\n\tLanguage resources\n"
                        "\tVersion 2014\n"),
              wxString::npos);

    // A compiler's date pads a one-digit day with a second space. With single spaces, "May 8 2015"
    // has 10 characters and "May 28 2015" has 11.
    wxString date = CQxAboutDialog::BuildDate();
    EXPECT_EQ(date.Find("  "), wxNOT_FOUND) << date;
    EXPECT_EQ(date.Len() >= 10 && date.Len() <= 11, true) << date;
}

TEST_F(AboutDialog, LogoByScreenDepth)
{
    EXPECT_EQ(CQxAboutDialog::LogoBitmapId(8), IDB_ABOUT_LOGO_LOW_COLOUR);
    EXPECT_EQ(CQxAboutDialog::LogoBitmapId(15), IDB_ABOUT_LOGO_LOW_COLOUR);
    EXPECT_EQ(CQxAboutDialog::LogoBitmapId(16), IDB_ABOUT_LOGO);
    EXPECT_EQ(CQxAboutDialog::LogoBitmapId(32), IDB_ABOUT_LOGO);
    for (uint32_t id : {IDB_ABOUT_LOGO, IDB_ABOUT_LOGO_LOW_COLOUR})
    {
        wxBitmap logo = LoadBitmapResource(id);
        ASSERT_TRUE(logo.IsOk()) << id;
        EXPECT_EQ(logo.GetHeight(), 128) << id;
        EXPECT_LE(logo.GetWidth(), 128) << id;
    }
}

TEST_F(AboutDialog, OpensFilledAndCloses)
{
    CQxAboutDialog dialog(Data());
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(dialog.GetTitle(), "About Quorl");
    wxTextCtrl* text = dialog.GetText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), CQxAboutDialog::PlainText(CQxAboutDialog::TextRuns(Data())));
    EXPECT_TRUE(dialog.GetLogo().IsOk());
    EXPECT_EQ(dialog.GetBackgroundColour(), *wxWHITE);

    bool shown = false;
    // Queued before ShowModal, which blocks: the checks run inside its loop, and EndModal there
    // lets it return.
    dialog.CallAfter(
        [&]
        {
            shown = dialog.IsShown();
            // The text sits right of the logo, the logo centred on it.
            wxPoint at = dialog.GetLogoPosition();
            wxRect r = text->GetRect();
            EXPECT_GE(r.x, 128);
            EXPECT_LT(at.x, r.x);
            // Halving the whole sum settles the rounding: top 20 and height 101 give 13 / 2 = 6,
            // while 20 + (101 - 128) / 2 would give 7.
            EXPECT_EQ(at.y, (2 * r.y + r.height - 128) / 2);
            SaveScreenshot("quorl-about.png", &dialog);
            dialog.EndModal(wxID_OK);
        });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(shown);
}

TEST_F(AboutDialog, CopiesOnlyASelection)
{
    CQxAboutDialog dialog(Data());
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.Show();
    wxTextCtrl* text = dialog.GetText();
    text->SetSelection(0, 0);
    EXPECT_FALSE(dialog.CopySelection());

    text->SetSelection(0, 5);
    wxCommandEvent copy(wxEVT_MENU, CommandIds::ToWx(50003));
    copy.SetEventObject(&dialog);
    // Handled before the call returns, so the clipboard can be read at once.
    dialog.ProcessWindowEvent(copy);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    EXPECT_TRUE(wxTheClipboard->GetData(data));
    wxTheClipboard->Close();
    EXPECT_EQ(data.GetText(), "Quorl");
}
