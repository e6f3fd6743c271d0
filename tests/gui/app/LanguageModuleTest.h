// A fixture for dialog tests: the program's language module as the
// current one, its XRC templates loaded.
#pragma once

#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <string>

class LanguageModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        guiplatform::SetCurrentLanguageModule(&module);
        std::string error;
        ASSERT_TRUE(guiplatform::LoadXrcResources(module, error)) << error;
    }
    void TearDown() override
    {
        guiplatform::UnloadXrcResources();
        guiplatform::SetCurrentLanguageModule(nullptr);
    }

    guiplatform::LanguageModule module;
};
