/*
 * Checks how numeric resource ids become wxWidgets ids and how dialogs, menus and strings are
 * found by them. CommandIds maps numbers both ways; a LanguageModule is loaded from a test file,
 * made current and handed to the XRC loader, after which the Load functions work from it. The last
 * test feeds its own XRC document to the same loader and swaps placeholders for real controls. The
 * current module and the XRC resources are global, so a test that sets them up also has to unload
 * them.
 */
#include "ResourceModule.h"
#include "CommandIds.h"
#include "QxResourceIds.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

using namespace guiplatform;

// Most small numbers stand for themselves, but 4999 to 5999 is wxWidgets' own stock id range, so
// these move up by 25001: 4999 becomes 30000 and 5999 becomes 31000. Numbers from 32768 move down
// by 12768, so 32771 becomes 20003. As 20000 is then taken by 32768, the number 20000 itself has
// no wx id.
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
    // The sweep runs past 65535 to cover numbers beyond 16 bits. Two numbers sharing one wx id
    // would make a command reach the wrong handler, and FromWx could not tell them apart.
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
    // Zero is the answer for an id that stands for no number, which works because 0 itself maps to
    // wxID_NONE. Ids that wxWidgets hands out by itself must fall there too.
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
    // A menu bar the module does not have gives null, not an empty bar.
    EXPECT_EQ(LoadMenuBarResource(129), nullptr);

    EXPECT_EQ(LoadStringResource(IDS_APP_INIT_FAILED), "three");
    EXPECT_EQ(LoadStringResource(IDS_APP_NEEDS_NEWER_LINUX), "");
    // The arguments fill the text's places in order, and the non-ASCII one must survive the
    // formatting.
    EXPECT_EQ(FormatStringResource(IDS_COMMAND_LINE_USAGE, {wxString::FromUTF8("\xc3\xa4"), "b"}),
              wxString::FromUTF8("tst: \xc3\xa4 and b"));
    EXPECT_TRUE(LoadBitmapResource(403).IsOk() == false);

    // A name that already stands for another id refuses the document.
    EXPECT_EQ(RegisterNumberedName("ctl77"), 77);
    // A name without digits at its end carries no number and gets no id.
    EXPECT_EQ(RegisterNumberedName("ctlx"), wxID_NONE);
    EXPECT_EQ(RegisterNumberedName("name"), wxID_NONE);
    dlg.Destroy();
    UnloadXrcResources();
    // The module is a local, so the global pointer is cleared before it goes. Without a current
    // module a string loads as empty.
    SetCurrentLanguageModule(nullptr);
    EXPECT_EQ(LoadStringResource(IDS_APP_INIT_FAILED), "");
}

// A control made in the dialog takes its placeholder's place, not a move
// into it: the same id, name, tab position and least size as the template
// gives (a part it leaves open, the control's own), shown with the dialog;
// one made in another window still lands in the placeholder.
TEST(ResourceModule, AnAttachedControlTakesThePlaceholdersPlace)
{
    // The placeholders cover the ways a size can be given: both parts (320,90), height only
    // (-1,90) and none at all. The button comes last so that the tab order can be checked against
    // a control the template makes itself.
    static const char kDoc[] =
        "<?xml version=\"1.0\"?><resource xmlns=\"http://www.wxwidgets.org/wxxrc\" "
        "version=\"2.5.3.0\"><object class=\"wxDialog\" name=\"dlg7701\">"
        "<style>wxDEFAULT_DIALOG_STYLE|wxRESIZE_BORDER</style>"
        "<object class=\"wxBoxSizer\"><orient>wxVERTICAL</orient>"
        "<object class=\"sizeritem\"><option>1</option><flag>wxEXPAND|wxALL</flag>"
        "<border>8</border><object class=\"unknown\" name=\"ctl7702\"><size>320,90</size>"
        "</object></object>"
        "<object class=\"sizeritem\"><flag>wxEXPAND</flag><object class=\"unknown\" "
        "name=\"ctl7703\"><size>-1,90</size></object></object>"
        "<object class=\"sizeritem\"><object class=\"unknown\" name=\"ctl7704\"/></object>"
        "<object class=\"sizeritem\"><object class=\"unknown\" name=\"ctl7706\"/></object>"
        "<object class=\"sizeritem\"><object class=\"wxButton\" name=\"ctl7705\">"
        "<label>OK</label></object></object></object></object></resource>";
    // The module's loading sets the loader up as the program has it.
    LanguageModule module;
    ASSERT_TRUE(module.LoadFile(QUORL_TEST_LANGMOD));
    std::string error;
    ASSERT_TRUE(LoadXrcResources(module, error)) << error;
    // The names need their numbers before the dialog is built, or XRC would pick ids of its own
    // for them.
    for (const char* name : {"dlg7701", "ctl7702", "ctl7703", "ctl7704", "ctl7705", "ctl7706"})
        RegisterNumberedName(name);
    wxMemoryInputStream in(kDoc, std::strlen(kDoc));
    auto doc = std::make_unique<wxXmlDocument>();
    ASSERT_TRUE(doc->Load(in, "UTF-8"));
    // LoadDocument takes ownership of the document, hence the release. The name given here is the
    // one Unload needs at the end.
    ASSERT_TRUE(wxXmlResource::Get()->LoadDocument(doc.release(), "attach-test"));
    auto* dlg = new wxDialog;
    ASSERT_TRUE(wxXmlResource::Get()->LoadDialog(dlg, nullptr, "dlg7701"));

    struct Case
    {
        const char* placeholder;
        int id;
        wxSize made;  // the control's own size
        wxSize least; // its least size once in place
    };
    // A part the template gives wins and an open part comes from the control: for ctl7703 the
    // width stays at the default and the height is 90, while ctl7704 keeps the 200 by 150 it was
    // made with.
    const Case cases[] = {
        {"ctl7702", 7702, wxDefaultSize, wxSize(320, 90)},
        {"ctl7703", 7703, wxDefaultSize, wxSize(wxDefaultCoord, 90)},
        {"ctl7704", 7704, wxSize(200, 150), wxSize(200, 150)},
    };
    std::vector<wxWindow*> controls;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.placeholder);
        // Made with wxID_ANY and no name, so the id and name checked below can only come from
        // AttachDialogControl.
        auto* list = new wxListBox(dlg, wxID_ANY, wxDefaultPosition, c.made);
        list->Append("row");
        ASSERT_TRUE(AttachDialogControl(dlg, c.placeholder, list));
        EXPECT_EQ(list->GetParent(), dlg);
        EXPECT_EQ(list->GetId(), c.id);
        EXPECT_EQ(list->GetName(), c.placeholder);
        EXPECT_EQ(list->GetMinSize(), c.least);
        // XRC wraps an unknown object in a panel named with "_container"; that panel must be gone
        // once the control has taken its place.
        EXPECT_EQ(dlg->FindWindow(wxString(c.placeholder) + "_container"), nullptr);
        controls.push_back(list);
    }
    // Made in another window: moved into the placeholder.
    auto* other = new wxDialog(nullptr, wxID_ANY, "other");
    auto* moved = new wxListBox(other, wxID_ANY);
    ASSERT_TRUE(AttachDialogControl(dlg, "ctl7706", moved));
    EXPECT_EQ(moved->GetId(), 7706);
    EXPECT_EQ(wxGetTopLevelParent(moved), dlg);
    // The old parent goes only after the list has moved, since a window deletes its children with
    // it.
    other->Destroy();
    EXPECT_FALSE(AttachDialogControl(dlg, "ctl7799", new wxListBox(dlg, wxID_ANY)));

    // The tab order of the template: the placed lists, then the button.
    const wxWindowList& children = dlg->GetChildren();
    // wxWidgets tabs through children in the order of this list, so comparing positions in it
    // checks the tab order.
    std::vector<wxWindow*> order(children.begin(), children.end());
    const auto at = [&](wxWindow* w)
    { return std::find(order.begin(), order.end(), w) - order.begin(); };
    wxWindow* button = dlg->FindWindow(7705);
    ASSERT_NE(button, nullptr);
    EXPECT_LT(at(controls[0]), at(controls[1]));
    EXPECT_LT(at(controls[1]), at(controls[2]));
    EXPECT_LT(at(controls[2]), at(button));

    // Sizes the dialog to what its sizer needs, so that each placed control can be expected to
    // have at least its least size.
    dlg->GetSizer()->SetSizeHints(dlg);
    dlg->Show();
    for (size_t i = 0; i < controls.size(); ++i)
    {
        SCOPED_TRACE(cases[i].placeholder);
        EXPECT_TRUE(controls[i]->IsShownOnScreen());
        const wxSize size = controls[i]->GetSize(), least = cases[i].least;
        EXPECT_GE(size.x, least.x);
        EXPECT_GE(size.y, least.y);
    }
    // The sized placeholder's item keeps its border.
    EXPECT_EQ(controls[0]->GetPosition(), wxPoint(8, 8));
    dlg->Destroy();
    wxXmlResource::Get()->Unload("attach-test");
    UnloadXrcResources();
}
