#include "ResourceModule.h"
#include "CommandIds.h"
#include "QxResourceIds.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/menu.h>

#include <set>

using namespace guiplatform;

TEST(CommandIds, EveryNumberHasOneWxIdAndBack)
{
    struct Row
    {
        uint32_t logical;
        int wx;
    } rows[] = {
        {1, wxID_OK},       {2, wxID_CANCEL},   {1301, 1301},        {4998, 4998},
        {4999, 30000},      {5999, 31000},      {6000, 6000},        {19999, 19999},
        {32768, 20000},     {32771, 20003},     {32998, 20230},      {33300, 20532},
        {50002, 21002},     {57600, wxID_NEW},  {57664, wxID_ABOUT}, {57665, wxID_EXIT},
        {57634, wxID_COPY}, {57345, 24001},     {58001, 22001},      {59001, 23001},
        {59264, 23264},     {59392, 25000},     {0, wxID_NONE},      {20000, wxID_NONE},
        {33301, wxID_NONE}, {65536, wxID_NONE},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CommandIds::ToWx(r.logical), r.wx) << r.logical;
    std::set<int> seen;
    for (uint32_t n = 0; n <= 70000; ++n)
    {
        int id = CommandIds::ToWx(n);
        if (id == wxID_NONE) continue;
        EXPECT_TRUE(seen.insert(id).second) << n << " shares wx id " << id;
        EXPECT_TRUE(id > 0 && id <= 0x7FFF) << n;
        EXPECT_TRUE(id < wxID_LOWEST || id > wxID_HIGHEST || id == CommandIds::ToWx(n)) << n;
        EXPECT_EQ(CommandIds::FromWx(id), n);
    }
    EXPECT_EQ(CommandIds::FromWx(wxID_ANY), 0u);
    EXPECT_EQ(CommandIds::FromWx(wxWindow::NewControlId()), 0u);
}

TEST(ResourceModule, XrcNamesGetTheGivenIdsAndStringsFormat)
{
    LanguageModule module;
    ASSERT_TRUE(module.LoadFile(QUORL_TEST_LANGMOD));
    SetCurrentLanguageModule(&module);
    std::string error;
    ASSERT_TRUE(LoadXrcResources(module, error)) << error;

    wxDialog dlg;
    ASSERT_TRUE(LoadDialogResource(&dlg, nullptr, 280));
    EXPECT_NE(dlg.FindWindow(1301), nullptr);
    std::unique_ptr<wxMenuBar> bar(LoadMenuBarResource(128));
    ASSERT_TRUE(bar);
    EXPECT_NE(bar->FindItem(CommandIds::ToWx(32771)), nullptr);
    EXPECT_NE(bar->FindItem(wxID_EXIT), nullptr);
    EXPECT_EQ(LoadMenuBarResource(129), nullptr);

    EXPECT_EQ(LoadStringResource(IDS_APP_INIT_FAILED), "three");
    EXPECT_EQ(LoadStringResource(IDS_APP_NEEDS_NEWER_LINUX), "");
    EXPECT_EQ(FormatStringResource(IDS_COMMAND_LINE_USAGE, {wxString::FromUTF8("\xc3\xa4"), "b"}),
              wxString::FromUTF8("tst: \xc3\xa4 and b"));
    EXPECT_TRUE(LoadBitmapResource(403).IsOk() == false);

    // A name that already stands for another id refuses the document.
    EXPECT_EQ(RegisterNumberedName("ctl77"), 77);
    EXPECT_EQ(RegisterNumberedName("ctlx"), wxID_NONE);
    EXPECT_EQ(RegisterNumberedName("name"), wxID_NONE);
    dlg.Destroy();
    UnloadXrcResources();
    SetCurrentLanguageModule(nullptr);
    EXPECT_EQ(LoadStringResource(IDS_APP_INIT_FAILED), "");
}
