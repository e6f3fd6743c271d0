#pragma once

#include "CQxAppHost.h"
#include "ResourceModule.h"

// What the command layer needs of the program: strings, and a password
// prompt that counts its calls and declines.
struct DepotTestHost : CQxAppHost
{
    std::wstring LoadStringResource(int id) override
    {
        return guiplatform::LoadStringResource(uint32_t(id)).ToStdWstring();
    }
    bool AskPassword(std::wstring&, bool&) override
    {
        ++prompts;
        return false;
    }
    void ShowMessage(const std::wstring&, Icon) override {}
    void UpdateCaption(bool) override {}
    void RefreshCursor() override {}
    int prompts = 0;
};
