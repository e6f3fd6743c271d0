// CConnectInfoPage: the connection (template 305): the port and character
// set of this run or as defaults, from the recent lists; the automatic
// polling of the server; the reload when the window comes back; the
// connection in the title; the logout at exit.
#pragma once

#include "CQxOptionsPage.h"

class CConnectInfoPage : public CQxOptionsPage
{
public:
    CConnectInfoPage();

    // A combo box's text as stored: trimmed, and a text in double quotes
    // without them. quoted tells whether it came in quotes.
    static wxString TakeComboText(const wxString& text, bool* quoted = nullptr);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    void OnAutoPoll();
    void OnReload();
    void OnShowSettings();
    // With "ExpandFlag" 1 the depot pane's path goes with the connection
    // being left.
    void SaveExpandPath() const;

    std::wstring m_StartPort, m_StartCharset;
    wxString m_Port, m_Charset;
    int m_bPermanent = 0;
    int m_bAutoPoll = 0, m_PollTime = 0, m_bPollJobs = 0, m_bPollIconic = 0;
    int m_bReload = 0, m_ReloadTime = 0;
    int m_bShowSettings = 0, m_bPortFirst = 0, m_bLogout = 0;
};
