/*
 * Gives a page its window, its apply sequence and null-tolerant access to its controls. Create
 * loads the panel and lets OnInitDialog fill it; OnOK later runs the leave checks, reads the
 * controls into the fields and calls StoreValues, where Store counts failures for the closing
 * message. Derived pages hook into these steps by overriding them. The window is held by a weak
 * reference, so the control helpers do nothing once the host has destroyed it.
 */
#include "CQxOptionsPage.h"

#include "CQxAppState.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

using namespace guiplatform;

CQxOptionsPage::CQxOptionsPage(uint32_t templateId) : m_TemplateId(templateId) {}

CQxOptionsPage::~CQxOptionsPage()
{
    // The window's handlers reach this object: it goes first.
    if (wxWindow* w = m_pWnd.get()) delete w;
}

wxWindow* CQxOptionsPage::Create(wxWindow* parent)
{
    if (m_pWnd) return m_pWnd.get();
    // Default construction leaves the native window unmade: LoadPanel or panel->Create makes it,
    // so a failed load can be answered by deleting the object.
    auto* panel = new wxPanel();
    const bool loaded =
        m_TemplateId
            ? wxXmlResource::Get()->LoadPanel(panel, parent, "dlg" + std::to_string(m_TemplateId))
            : panel->Create(parent, wxID_ANY);
    if (!loaded)
    {
        delete panel;
        return nullptr;
    }
    // Set before OnInitDialog, which finds its controls through m_pWnd. If that refuses, deleting
    // the panel clears the weak reference and a later Create starts afresh.
    m_pWnd = panel;
    if (!OnInitDialog())
    {
        delete panel;
        return nullptr;
    }
    return panel;
}

bool CQxOptionsPage::OnInitDialog()
{
    DoDataExchange(false);
    m_bInitialized = true;
    return true;
}

bool CQxOptionsPage::DoDataExchange(bool /*save*/)
{
    return true;
}

void CQxOptionsPage::OnOK()
{
    if (!m_bInitialized) return;
    FocusApplyButton();
    if (!RunLeaveChecks() || !DoDataExchange(true)) return;
    // Reset only once the checks and the reading have passed, so an apply stopped earlier leaves
    // the previous count in FailedWrites.
    m_nFailedWrites = 0;
    StoreValues();
    if (m_nFailedWrites)
        ShowAppMessageBox(m_pWnd.get(), LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED),
                          MB_ICONERROR);
}

bool CQxOptionsPage::Store(bool written)
{
    if (!written) ++m_nFailedWrites;
    return written;
}

CQxSettings* CQxOptionsPage::Settings()
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings : nullptr;
}

int CQxOptionsPage::ServerLevel()
{
    CQxAppState* app = GetAppState();
    return app ? app->m_ServerState.m_ServerLevel.load() : 0;
}

void CQxOptionsPage::FocusApplyButton() const
{
    // An edit in progress ends with its focus; the Apply button sits on
    // the host dialog (a sheet has none).
    wxWindow* top = m_pWnd ? wxGetTopLevelParent(m_pWnd.get()) : nullptr;
    if (wxWindow* apply = top ? top->FindWindow(CommandIds::ToWx(IDC_OPTIONS_APPLY)) : nullptr)
        if (apply->IsShownOnScreen() && apply->IsEnabled()) apply->SetFocus();
}

wxWindow* CQxOptionsPage::Control(uint32_t id) const
{
    return m_pWnd ? m_pWnd->FindWindow(CommandIds::ToWx(id)) : nullptr;
}

void CQxOptionsPage::ShowControl(uint32_t id, bool show) const
{
    if (wxWindow* w = Control(id)) w->Show(show);
}

void CQxOptionsPage::EnableControl(uint32_t id, bool enable) const
{
    if (wxWindow* w = Control(id)) w->Enable(enable);
}

void CQxOptionsPage::ShowControls(std::initializer_list<uint32_t> ids, bool show) const
{
    for (uint32_t id : ids)
        ShowControl(id, show);
    // Showing or hiding changes the space the sizers share out, so one layout follows the whole
    // group.
    if (m_pWnd) m_pWnd->Layout();
}

void CQxOptionsPage::EnableControls(std::initializer_list<uint32_t> ids, bool enable) const
{
    for (uint32_t id : ids)
        EnableControl(id, enable);
}

void CQxOptionsPage::ExchangeCheck(bool save, uint32_t id, int& value) const
{
    auto* check = Control<wxCheckBox>(id);
    if (!check) return;
    if (save)
        value = check->GetValue() ? 1 : 0;
    else
        check->SetValue(value != 0);
}

void CQxOptionsPage::ExchangeRadio(bool save, std::initializer_list<uint32_t> ids, int& value) const
{
    // A missing button still takes up its index, so stored choices keep their meaning: with the
    // second of three ids absent, checking the third still gives 2.
    int index = 0;
    for (uint32_t id : ids)
    {
        if (auto* radio = Control<wxRadioButton>(id))
        {
            if (!save)
                radio->SetValue(index == value);
            else if (radio->GetValue())
            {
                value = index;
                return;
            }
        }
        ++index;
    }
    // No button checked: the field keeps its value (-1 in the other
    // framework; a stored choice is never left undefined here).
}

void CQxOptionsPage::ExchangeText(bool save, uint32_t id, wxString& value) const
{
    // Filling uses ChangeValue, which unlike SetValue sends no text event, so it does not look
    // like typing.
    auto* edit = Control<wxTextCtrl>(id);
    if (!edit) return;
    if (save)
        value = edit->GetValue();
    else
        edit->ChangeValue(value);
}
