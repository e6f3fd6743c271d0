// CHelperAppsPage: the program that compares two revisions (template 308):
// a program of the user's choice with its arguments, or one of the two
// built-in choices with their tab width and white-space options, and the
// diff associations (which their dialog stores at once).
#pragma once

#include "CQxProgramPage.h"

class CHelperAppsPage : public CQxProgramPage
{
public:
    CHelperAppsPage();

    // Whether the arguments name both files.
    static bool ArgsComplete(const wxString& args);

protected:
    void LoadValues(CQxSettings& s) override;
    void ExchangeOwnChecks(bool save) override;
    void OnProgramChoice() override;
    void StoreValues() override;

private:
    // m_Internal: 0 own program, 1 built-in, 2 built-in diff tool only.
    int m_bBinary = 0, m_bNoThreads = 0;
};
