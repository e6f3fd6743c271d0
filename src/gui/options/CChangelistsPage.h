// CChangelistsPage: the changelist panes' page (template 116): the
// submit and warning options, what the panes show and how many
// submitted changelists they fetch.
#pragma once

#include "CQxOptionsPage.h"

class CChangelistsPage : public CQxOptionsPage
{
public:
    CChangelistsPage();

    // A warn limit as stored: blanks trimmed; a text of ten or more
    // characters above "2000000000" (compared as text) becomes that.
    static wxString WarnLimitFromText(const wxString& text);
    // The largest count: the settings store reads 10,000,000 or more back
    // as 100.
    static constexpr int kMaxFetchCount = 9999999;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    void OnSubmitOnlyChanged();
    void OnShowDescs();
    void OnFetchChoice();

    int m_bWarnAlreadyOpened = 0, m_bSubmitOnlyChged = 0, m_bRevertUnchged = 0, m_bAutoReopen = 0;
    wxString m_WarnLimit, m_WarnLimitOpen, m_WarnLimitDiff;
    int m_bShowOpenActions = 0, m_bShowChangeDescs = 0, m_DescLength = 31;
    int m_bExpandChgLists = 0, m_bReExpandChgs = 0, m_bOtherClients = 0;
    int m_bFetchAll = 0, m_FetchCount = 100;
};
