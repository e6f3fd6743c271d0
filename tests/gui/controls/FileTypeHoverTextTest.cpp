#include "QxFileTypeHoverText.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

using namespace guiplatform;

namespace
{
struct HoverModuleFixture : testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        SetCurrentLanguageModule(&module);
    }
    void TearDown() override { SetCurrentLanguageModule(nullptr); }
    LanguageModule module;
};
} // namespace

// Both trees read the type words from here; the pending tree also counts
// the kept revisions. A type with a base word nobody knows reads
// "unknown" in both, never "text".
TEST_F(HoverModuleFixture, TypeWordsFromTheItemLabel)
{
    struct Row
    {
        const wchar_t* label;
        bool keptRevisions;
        const wchar_t* words;
    };
    const Row rows[] = {
        {L"a.c #1/1 <text>", false, L"  <text>"},
        {L"a.bin #1/1 <binary+F>", false, L"  <binary, full copies>"},
        {L"a.c #1/1 <text+kw>", true, L"  <text, keywords, always writable>"},
        {L"a.c #1/1 <text+S3>", true, L"  <text, 3 head revisions kept>"},
        {L"a.c #1/1 <text+S3>", false, L"  <text, head revisions only>"},
        {L"a.c #1/1 <text+S>", true, L"  <text, head revisions only>"},
        {L"a.o #1/1 <ubinary>", false, L"  <binary, full copies>"},
        {L"a.x #1/1 <uxbinary>", true, L"  <unknown>"},
        {L"a.x #1/1 <uxbinary>", false, L"  <unknown>"},
        {L"a.c #1/1", false, L"  <unknown>"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FileTypeHoverText(row.label, row.keptRevisions), wxString(row.words))
            << wxString(row.label) << " kept " << row.keptRevisions;
}
