#pragma once

#include "CQxAppHost.h"
#include "ResourceModule.h"

// What the command layer needs of the program: strings, and a password
// prompt that counts its calls and answers with answer.
struct DepotTestHost : CQxAppHost
{
    std::wstring LoadStringResource(int id) override
    {
        return guiplatform::LoadStringResource(uint32_t(id)).ToStdWstring();
    }
    bool AskPassword(std::wstring& password, bool&) override
    {
        ++prompts;
        password = answer;
        return !answer.empty();
    }
    void ShowMessage(const std::wstring&, Icon) override {}
    void UpdateCaption(bool) override {}
    void RefreshCursor() override {}
    int prompts = 0;
    std::wstring answer; // empty: the prompt is cancelled
};
