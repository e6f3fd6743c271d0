// CMergeAppPage: the program that merges base, theirs and yours into a
// result during a resolve (template 1329): a program of the user's choice
// with its arguments, the program's own merge tool or the merge tool of
// the server's maker, with tab width and white-space options, and the
// merge associations (which their dialog stores at once).
#pragma once

#include "CQxAssocList.h"
#include "CQxOptionsPage.h"

class CMergeAppPage : public CQxOptionsPage
{
public:
    CMergeAppPage();

    // Whether the arguments name all four files.
    static bool ArgsComplete(const wxString& args);
    // The preferences dialog's Cancel: no argument check from then on.
    bool NotifyCancel();
    bool OnCancelNotice() override { return NotifyCancel(); }
    void OnOK() override;

    CQxAssocList& Associations() { return m_Assoc; }

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool RunLeaveChecks() override;
    void StoreValues() override;

private:
    void OnMergeChoice();
    void OnConsole();
    void OnArgsCheck();
    void OnKillfocusArgs();
    void OnBrowse();
    // Message 2043 when the typed arguments are incomplete; true when not.
    bool CheckArgs();

    CQxAssocList m_Assoc{CQxAssocList::kMerge};
    bool m_bMergeToolFound = false;
    bool m_bCancelling = false;
    bool m_bApplying = false;
    // The text the check last refused since the edit took the focus.
    wxString m_Reported;
    // 0 own program, 1 the program's merge tool, 2 the maker's.
    int m_Internal = 1;
    int m_TabWidth = 0, m_WhtSp = 0;
    int m_bConsole = 0, m_bClose = 0, m_bNsf = 0, m_bArgChk = 0;
    wxString m_MergeApp, m_Args;
};
