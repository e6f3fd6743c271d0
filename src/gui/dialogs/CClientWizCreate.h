// CClientWizCreate: the client workspace wizard's second page: the new
// client's name and root, whether its form is shown before it is stored,
// and its template: none, a client that exists (browsed in the clients
// pane) or the local default template (offered only while it is stored
// and switched on; it brings its own root).
#pragma once

#include "MessageBus.h"

#include <wx/wizard.h>

#include <string>

class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;
namespace guiplatform
{
class QxMessageEvent;
}

class CClientWizCreate : public wxWizardPageSimple
{
public:
    enum Template
    {
        kNoTemplate = 0,
        kNamedTemplate = 1,
        kLocalTemplate = 2,
    };
    static constexpr const wchar_t* kLocalTemplateName = L"@default@";

    explicit CClientWizCreate(wxWizard* sheet);
    ~CClientWizCreate() override;
    // nameFixed: the name given at start-up stands (exit-on-error mode).
    bool Build(bool nameFixed);
    void ReadControls();
    void FillControls();
    // The root browse's folder picker; the template browse in the
    // clients pane (its answer comes as WM_BROWSE_RESULT).
    void OnBrowseRoot();
    void OnBrowseTemplate();
    void OnTemplateChoice();

    wxString m_ClientName;
    wxString m_Root;
    wxString m_TemplateName;
    int m_TemplateChoice = kNoTemplate;
    bool m_bEditForm = true;

private:
    void OnFinishing(wxWizardEvent& event);
    void OnMessage(guiplatform::QxMessageEvent& event);

    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pRoot = nullptr;
    wxTextCtrl* m_pTemplate = nullptr;
    wxRadioButton* m_pChoice[3] = {};
    wxCheckBox* m_pEditForm = nullptr;
    guiplatform::TargetId m_Target = 0;
};
