// CHelperAppsPage: the program that compares two revisions (template 308):
// a program of the user's choice with its arguments, or one of the two
// built-in choices with their tab width and white-space options, and the
// diff associations (which their dialog stores at once).
#pragma once

#include "CQxAssocList.h"
#include "CQxOptionsPage.h"

class CHelperAppsPage : public CQxOptionsPage
{
public:
    CHelperAppsPage();

    // Whether the arguments name both files.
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
    void OnDiffChoice();
    void OnConsole();
    void OnArgsCheck();
    void OnKillfocusArgs();
    void OnBrowse();
    // Message 2042 when the typed arguments are incomplete; true when not.
    bool CheckArgs();

    CQxAssocList m_Assoc{CQxAssocList::kDiff};
    bool m_bMergeToolFound = false;
    bool m_bCancelling = false;
    bool m_bApplying = false;
    // The text the check last refused since the edit took the focus.
    wxString m_Reported;
    // 0 own program, 1 built-in, 2 built-in diff tool only.
    int m_Internal = 1;
    int m_TabWidth = 0, m_WhtSp = 0;
    int m_bConsole = 0, m_bClose = 0, m_bBinary = 0, m_bNoThreads = 0, m_bArgChk = 0;
    wxString m_DiffApp, m_Args;
};
