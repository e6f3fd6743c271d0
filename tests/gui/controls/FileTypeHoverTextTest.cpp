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

// Both trees read the type words from here. Brackets that name no base
// read unknown in the depot tree; in the pending tree they may hold the
// open action alone and read as text, and kept revisions are counted.
TEST_F(HoverModuleFixture, TypeWordsFromTheItemLabel)
{
    const FileTypeLabel depot = FileTypeLabel::kDepot, pending = FileTypeLabel::kPending;
    struct Row
    {
        const wchar_t* label;
        FileTypeLabel tree;
        const wchar_t* words;
    };
    const Row rows[] = {
        {L"a.c #1/1 <text>", depot, L"  <text>"},
        {L"a.bin #1/1 <binary+F>", depot, L"  <binary, full copies>"},
        {L"//depot/a.c#1 <text+kw> <edit>", pending, L"  <text, keywords, always writable>"},
        {L"//depot/a.c#1 <text+S3>", pending, L"  <text, 3 head revisions kept>"},
        {L"a.c #1/1 <text+S3>", depot, L"  <text, head revisions only>"},
        {L"//depot/a.c#1 <text+S>", pending, L"  <text, head revisions only>"},
        {L"a.o #1/1 <ubinary>", depot, L"  <binary, full copies>"},
        {L"a.x #1/1 <uxbinary>", depot, L"  <unknown>"},
        {L"//depot/a.c#1 <edit>", pending, L"  <text>"},
        {L"a.c #1/1", depot, L"  <unknown>"},
        {L"//depot/a.c#1", pending, L"  <unknown>"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FileTypeHoverText(row.label, row.tree), wxString(row.words))
            << wxString(row.label) << (row.tree == depot ? " depot" : " pending");
}
