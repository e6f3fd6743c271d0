/*
 * Collects the new client's name, root, template choice and form option. The public members hold
 * the answers, and ReadControls and FillControls carry them between members and controls; a
 * handler that changes a member reads first and fills afterwards, so typed text is kept. Template
 * browsing goes through the message bus: the page registers a target, sends a request to the
 * clients pane and takes the chosen name in OnMessage. Leaving forward reads the controls a last
 * time, so the members are current when the wizard ends.
 */
#include "CClientWizCreate.h"

#include "CQxAppState.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxFolderPicker.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

namespace
{
// The index by which the window host is asked for the clients pane's message target.
constexpr int kClientsPane = 4;

template <class T> T* Control(wxWindow* page, uint32_t id)
{
    return dynamic_cast<T*>(page->FindWindow(ToWx(id)));
}

// Null while there is no application state, so each caller tests the result before using it.
CQxSettings* Settings()
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings : nullptr;
}
} // namespace

CClientWizCreate::CClientWizCreate(wxWizard* sheet) : wxWizardPageSimple(sheet)
{
    if (CQxSettings* s = Settings())
    {
        m_TemplateName = s->m_LastTemplate.Get();
        // OnFinishing stores this marker as the last template when the local one was used; it is
        // no client name and must not appear in the name box.
        if (m_TemplateName == kLocalTemplateName) m_TemplateName.clear();
    }
}

CClientWizCreate::~CClientWizCreate()
{
    // The bus must not keep a target whose window is gone.
    if (m_Target)
        if (MessageBus* bus = MessageBus::Current()) bus->Unregister(m_Target);
}

bool CClientWizCreate::Build(bool nameFixed)
{
    wxPanel* panel =
        wxXmlResource::Get()->LoadPanel(this, "dlg" + std::to_string(IDD_CLIENT_WIZ_CREATE));
    if (!panel) return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    m_pName = Control<wxTextCtrl>(this, IDC_CLIENT_WIZ_NAME);
    m_pRoot = Control<wxTextCtrl>(this, IDC_CLIENT_WIZ_ROOT);
    m_pTemplate = Control<wxTextCtrl>(this, IDC_CLIENT_WIZ_TEMPLATE);
    m_pChoice[0] = Control<wxRadioButton>(this, IDC_CLIENT_WIZ_NO_TEMPLATE);
    m_pChoice[1] = Control<wxRadioButton>(this, IDC_CLIENT_WIZ_NAMED_TEMPLATE);
    m_pChoice[2] = Control<wxRadioButton>(this, IDC_CLIENT_WIZ_LOCAL_TEMPLATE);
    m_pEditForm = Control<wxCheckBox>(this, IDC_CLIENT_WIZ_EDIT_FORM);
    auto* browseRoot = Control<wxButton>(this, IDC_CLIENT_WIZ_BROWSE_ROOT);
    auto* browseTemplate = Control<wxButton>(this, IDC_CLIENT_WIZ_BROWSE_TEMPLATE);
    if (!m_pName || !m_pRoot || !m_pTemplate || !m_pChoice[0] || !m_pChoice[1] || !m_pChoice[2] ||
        !m_pEditForm || !browseRoot || !browseTemplate)
        return false;
    for (wxRadioButton* radio : m_pChoice)
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnTemplateChoice(); });
    browseRoot->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseRoot(); });
    browseTemplate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseTemplate(); });
    GetParent()->Bind(wxEVT_WIZARD_PAGE_CHANGING, &CClientWizCreate::OnFinishing, this);
    // Without a bus m_Target stays 0, and OnBrowseTemplate then sends nothing.
    if (MessageBus* bus = MessageBus::Current())
    {
        m_Target = WindowTarget::Attach(this, *bus);
        Bind(wxEVT_QX_MESSAGE, &CClientWizCreate::OnMessage, this);
    }
    // The local template is offered only while it is stored and on.
    const CQxSettings* s = Settings();
    // rfind with position 0 tests only the start of the text, so the stored form counts only if it
    // begins with exactly these characters.
    const bool local = s && s->m_LocalCliTemplateSw.load() != 0 &&
                       s->m_LocalCliTemplate.Get().rfind(L"\n\nClient:\t", 0) == 0;
    m_pChoice[kLocalTemplate]->Enable(local);
    // Falls back before FillControls runs, which would otherwise select the disabled radio button.
    if (!local && m_TemplateChoice == kLocalTemplate) m_TemplateChoice = kNoTemplate;
    m_pName->Enable(!nameFixed);
    FillControls();
    return true;
}

void CClientWizCreate::ReadControls()
{
    m_ClientName = m_pName->GetValue();
    m_Root = m_pRoot->GetValue();
    m_TemplateName = m_pTemplate->GetValue();
    m_bEditForm = m_pEditForm->GetValue();
    // When no button is on, the earlier choice stays.
    for (int i = 0; i < 3; ++i)
        if (m_pChoice[i]->GetValue()) m_TemplateChoice = i;
}

void CClientWizCreate::FillControls()
{
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    m_pName->ChangeValue(m_ClientName);
    m_pRoot->ChangeValue(m_Root);
    m_pTemplate->ChangeValue(m_TemplateName);
    m_pEditForm->SetValue(m_bEditForm);
    // The choice is used as an index here, so it must stay within 0 to 2, in the order of the
    // Template values.
    m_pChoice[m_TemplateChoice]->SetValue(true);
    // The local template brings its own root; a named one its name.
    const bool rootOn = m_TemplateChoice != kLocalTemplate;
    m_pRoot->Enable(rootOn);
    if (wxWindow* w = FindWindow(ToWx(IDC_CLIENT_WIZ_BROWSE_ROOT))) w->Enable(rootOn);
    const bool named = m_TemplateChoice == kNamedTemplate;
    m_pTemplate->Enable(named);
    if (wxWindow* w = FindWindow(ToWx(IDC_CLIENT_WIZ_BROWSE_TEMPLATE))) w->Enable(named);
}

void CClientWizCreate::OnTemplateChoice()
{
    // FillControls writes every field from the members, so without this read whatever was typed
    // since the last one would be lost.
    ReadControls();
    FillControls();
    if (m_TemplateChoice == kNamedTemplate) m_pTemplate->SetFocus();
}

void CClientWizCreate::OnBrowseRoot()
{
    ReadControls();
    const wxString title = FormatStringResource(IDS_FORM_BROWSE_FOLDER_TITLE,
                                                {LoadStringResource(IDS_CLIENT_WIZ_ROOT_WORD)});
    // A root that is no folder yet starts the picker at home.
    const wxString start = wxFileName::DirExists(m_Root) ? m_Root : wxGetHomeDir();
    const wxString folder = BrowseForFolder(this, start, title, kBrowseNewStyle);
    // An empty answer leaves the root as it was.
    if (!folder.empty())
    {
        m_Root = folder;
        FillControls();
    }
    m_pRoot->SetFocus();
}

void CClientWizCreate::OnBrowseTemplate()
{
    ReadControls();
    MessageBus* bus = MessageBus::Current();
    IQxWindowHost* windows = IQxWindowHost::Get();
    const TargetId clients = windows ? windows->GetPaneTarget(kClientsPane) : 0;
    // The request carries this page's target and the message number to answer with. If the bus,
    // the pane or the page's own target is missing, only the focus moves.
    if (bus && clients && m_Target)
        bus->Send(clients, WM_BROWSE_OBJECTS, uintptr_t(m_Target), intptr_t(WM_BROWSE_RESULT));
    m_pTemplate->SetFocus();
}

void CClientWizCreate::OnMessage(QxMessageEvent& event)
{
    if (event.GetMessage() != WM_BROWSE_RESULT)
    {
        event.Skip();
        return;
    }
    // The parameter points to the chosen name, which is copied into m_TemplateName while the
    // message is handled. A null pointer changes nothing.
    if (const auto* chosen = reinterpret_cast<const wxString*>(event.GetLParam()))
    {
        ReadControls();
        m_TemplateName = *chosen;
        FillControls();
        m_pTemplate->SetFocus();
    }
    event.SetResult(0);
}

void CClientWizCreate::OnFinishing(wxWizardEvent& event)
{
    event.Skip();
    // Finish: the page that has no next is this one.
    if (event.GetPage() != this || !event.GetDirection()) return;
    ReadControls();
    // With no template the last stored name is left alone, so it is proposed again next time.
    if (m_TemplateChoice != kNoTemplate)
    {
        if (m_TemplateChoice == kLocalTemplate)
        {
            m_TemplateName = kLocalTemplateName;
            // Puts the marker into the box too; otherwise a later ReadControls would bring the old
            // text back into m_TemplateName.
            FillControls();
        }
        if (CQxSettings* s = Settings()) s->SetLastTemplate(m_TemplateName.ToStdWstring());
    }
}
