// Every dialog, page and menu template of the language module loads
// without a complaint from the resource loader: a template wx refuses in
// part shows the user an error box each time it is opened.
#include "FrameFixture.h"
#include "ResourceModule.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace
{
// Collects what wx logs as a warning or an error.
struct LogCollector : wxLog
{
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        if (level <= wxLOG_Warning) complaints.push_back(text.ToStdString());
    }
    std::vector<std::string> complaints;
};

struct Template
{
    std::string kind;
    std::string name;
};

std::vector<Template> TopLevelTemplates()
{
    std::ifstream in(QUORL_SOURCE_DIR "/resource/quorl409.xrc");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xrc = text.str();
    // Top-level objects sit two blanks in.
    const std::regex top("\n  <object class=\"(wx[A-Za-z]+)\" name=\"([a-z]+[0-9]+)\"");
    std::vector<Template> found;
    for (auto it = std::sregex_iterator(xrc.begin(), xrc.end(), top); it != std::sregex_iterator();
         ++it)
        found.push_back({(*it)[1], (*it)[2]});
    return found;
}
} // namespace

TEST_F(FrameFixture, EveryTemplateOfTheLanguageModuleLoadsWithoutAComplaint)
{
    const std::vector<Template> templates = TopLevelTemplates();
    ASSERT_GT(templates.size(), 50u) << "the templates were found";
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner");
    auto* collector = new LogCollector;
    wxLog* previous = wxLog::SetActiveTarget(collector);
    for (const Template& t : templates)
    {
        collector->complaints.clear();
        wxXmlResource& xrc = *wxXmlResource::Get();
        if (t.kind == "wxDialog")
        {
            wxDialog dialog;
            EXPECT_TRUE(xrc.LoadDialog(&dialog, owner, t.name)) << t.name;
            dialog.Destroy();
        }
        else if (t.kind == "wxPanel")
        {
            wxPanel* panel = xrc.LoadPanel(owner, t.name);
            EXPECT_NE(panel, nullptr) << t.name;
            if (panel) panel->Destroy();
        }
        else if (t.kind == "wxMenuBar")
            delete xrc.LoadMenuBar(t.name);
        wxLog::FlushActive();
        EXPECT_TRUE(collector->complaints.empty())
            << t.name << ": " << (collector->complaints.empty() ? "" : collector->complaints[0]);
    }
    wxLog::SetActiveTarget(previous);
    delete collector;
    owner->Destroy();
}
