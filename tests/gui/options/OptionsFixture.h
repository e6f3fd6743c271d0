// The options suites' fixture: the dialogs' language module and settings
// folder, message boxes recorded, and settings writes that can be made to
// fail from a given one on.
#pragma once

#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "RegistryStore.h"
#include "dialogs/DialogsFixture.h"

#include <cstdio>
#include <string>
#include <vector>

class OptionsFixture : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        s_FailFrom = -1;
        s_Writes = 0;
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned type)
            {
                boxes.push_back({text, type});
                return guiplatform::IDOK;
            });
        platform::RegistryStore::SetBeforeRenameHook(
            [](const char* temp)
            {
                // The new file vanishes before it replaces the store: that
                // write fails.
                if (s_FailFrom >= 0 && s_Writes++ >= s_FailFrom) std::remove(temp);
            });
    }
    void TearDown() override
    {
        platform::RegistryStore::SetBeforeRenameHook(nullptr);
        guiplatform::SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
    // Writes from the n-th on (0: every one) fail.
    static void FailWritesFrom(int n)
    {
        s_Writes = 0;
        s_FailFrom = n;
    }
    // The settings as a new start reads them from the file.
    int Stored(int (*read)(CQxSettings&))
    {
        CQxSettings fresh;
        fresh.Profile().SetRegistryKey("Tessaryn");
        fresh.LoadSettings();
        return read(fresh);
    }
    struct Box
    {
        wxString text;
        unsigned type;
    };
    std::vector<Box> boxes;
    static inline int s_FailFrom = -1;
    static inline int s_Writes = 0;
};
