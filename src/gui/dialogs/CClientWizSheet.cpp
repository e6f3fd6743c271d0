/*
 * Runs the two chained pages as one modal wizard and turns its end into cancel, finished or
 * use-existing. The first DoModal builds the pages and presets name and root; later calls refresh
 * just the begin page's message and offer, so the user's answers survive a repeat. The getters
 * read the create page's members and strip blanks at both ends.
 */
#include "CClientWizSheet.h"

#include "CClientWizBegin.h"
#include "CClientWizCreate.h"
#include "CQxAppState.h"

#include <wx/sizer.h>

CClientWizSheet::CClientWizSheet(const wxString& caption, wxWindow* parent, int firstPage)
    : wxWizard(parent, wxID_ANY, caption), m_FirstPage(firstPage)
{
    m_pBegin = new CClientWizBegin(this);
    m_pCreate = new CClientWizCreate(this);
    wxWizardPageSimple::Chain(m_pBegin, m_pCreate);
}

std::wstring CClientWizSheet::DefaultRoot(const std::wstring& home, const std::wstring& port,
                                          const std::wstring& client)
{
    std::wstring name;
    // Home "/home/u/", port "host:1666" and client "my ws" give "/home/u/qx_host1666_myws". The
    // filter covers the last part only, so blanks in the home path stay.
    for (wchar_t c : L"qx_" + port + L"_" + client)
        if (c != L':' && c != L' ') name += c;
    std::wstring root = home;
    while (!root.empty() && root.back() == L'/')
        root.pop_back();
    return root + L"/" + name;
}

int CClientWizSheet::DoModal()
{
    if (!m_bBuilt)
    {
        CQxAppState* app = GetAppState();
        const bool nameFixed = app && app->m_bExitOnError.load();
        if (!m_pBegin->Build() || !m_pCreate->Build(nameFixed)) return kCancel;
        // Adding both pages to this sizer lets the wizard size itself for the larger one.
        GetPageAreaSizer()->Add(m_pBegin);
        GetPageAreaSizer()->Add(m_pCreate);
        m_pCreate->m_ClientName = m_ClientName;
        m_pCreate->m_Root = DefaultRoot(wxGetHomeDir().ToStdWstring(), m_Port, m_ClientName);
        m_pCreate->FillControls();
        m_bBuilt = true;
    }
    m_pBegin->Fill(m_Message, m_bOfferExisting);
    // In front of the main window, which the start-up may raise meanwhile.
    CallAfter([this] { Raise(); });
    const bool finished =
        RunWizard(m_FirstPage == 0 ? static_cast<wxWizardPage*>(m_pBegin) : m_pCreate);
    // Tested first, because RunWizard reports this ending as not finished and it would pass for a
    // cancel.
    if (GetReturnCode() == kUseExisting) return kUseExisting;
    return finished ? kFinished : kCancel;
}

std::wstring CClientWizSheet::GetClientName() const
{
    return m_pCreate->m_ClientName.Strip(wxString::both).ToStdWstring();
}

std::wstring CClientWizSheet::GetClientRoot() const
{
    return m_pCreate->m_Root.Strip(wxString::both).ToStdWstring();
}

std::wstring CClientWizSheet::GetTemplateName() const
{
    return m_pCreate->m_TemplateName.Strip(wxString::both).ToStdWstring();
}
