/*
 * Checks on a real dialog that a stored window position is applied on restore and that a moved and
 * resized dialog is written back to the same profile entry.
 */
#include "CQxPlacedDialog.h"
#include "../../platform/TempHome.h"
#include "CDialogPlacement.h"
#include "CQxAppState.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>

#include <string>

using CQxPlacedDialogTest = TempHome;

TEST_F(CQxPlacedDialogTest, RestoresAndSavesARealDialog)
{
    CQxAppState state;
    state.m_Settings.Profile().SetRegistryKey("Tessaryn");
    CQxAppState* before = GetAppState();
    SetAppState(&state);
    state.m_Settings.Profile().WriteProfileString("Layout\\FindFilesDlg", "WindowPosition",
                                                  L"80,120,600,400");
    wxDialog* dlg = nullptr;
    {
        dlg = new wxDialog(nullptr, wxID_ANY, "placed", wxDefaultPosition, wxSize(300, 200),
                           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        CQxPlacedDialog placed(dlg);
        CDialogPlacement placement;
        placement.Init(&placed, L"FindFilesDlg");
        EXPECT_TRUE(placement.Restore());
        dlg->Show();
        PumpUntil([dlg] { return dlg->IsShownOnScreen(); });
        EXPECT_EQ(dlg->GetSize(), wxSize(600, 400));
        EXPECT_GT(placed.GetScreen().hScrollHeight, 0);

        dlg->SetSize(50, 60, 500, 300);
        PumpUntil([dlg] { return dlg->GetSize() == wxSize(500, 300); }, 2000);
        placement.Save();
        std::wstring text;
        state.m_Settings.Profile().GetProfileString("Layout\\FindFilesDlg", "WindowPosition", text);
        // The stored order is top, left, width, height: the dialog at x 50, y 60 is saved as
        // "60,50,500,300". Swapping the first two would move the window at the next restore.
        EXPECT_EQ(text, L"60,50,500,300");
        dlg->Destroy();
    }
    // Deleted once the placement that refers to it is gone.
    EXPECT_TRUE(WaitDestroyed(dlg)) << "the dialog deleted";
    // The application state is a local here, so the global pointer must be put back before the
    // test returns.
    SetAppState(before);
}
