// CClientWizSheet: the client workspace wizard, two pages that ask what a
// new client workspace needs: its name, its root folder and optionally a
// template. The caller sets the message, the port and the proposed name
// (and may withdraw the existing-client choice) before DoModal, reads the
// answers after it, and shows the wizard again when it refuses them. The
// wizard neither talks to the server nor checks the answers.
#pragma once

#include <wx/wizard.h>

#include <string>

class CClientWizBegin;
class CClientWizCreate;

class CClientWizSheet : public wxWizard
{
public:
    static constexpr int kCancel = 2;      // IDCANCEL
    static constexpr int kFinished = 1;    // IDOK
    static constexpr int kUseExisting = 5; // the existing-client choice

    // firstPage: 0 the begin page, 1 the create page.
    CClientWizSheet(const wxString& caption, wxWindow* parent, int firstPage);
    int DoModal();

    // "$HOME/qx_<port>_<client>" without ":" and blanks in the last part.
    static std::wstring DefaultRoot(const std::wstring& home, const std::wstring& port,
                                    const std::wstring& client);

    std::wstring GetClientName() const;
    std::wstring GetClientRoot() const;
    std::wstring GetTemplateName() const;
    CClientWizBegin* GetBeginPage() const { return m_pBegin; }
    CClientWizCreate* GetCreatePage() const { return m_pCreate; }

    wxString m_Message;
    std::wstring m_Port;
    std::wstring m_ClientName;
    bool m_bOfferExisting = true;

private:
    CClientWizBegin* m_pBegin = nullptr;
    CClientWizCreate* m_pCreate = nullptr;
    int m_FirstPage = 0;
    bool m_bBuilt = false;
};
