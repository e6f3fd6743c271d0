// CMergeAppPage: the program that merges base, theirs and yours into a
// result during a resolve (template 1329): a program of the user's choice
// with its arguments, the program's own merge tool or the merge tool of
// the server's maker, with tab width and white-space options, and the
// merge associations (which their dialog stores at once).
#pragma once

#include "CQxProgramPage.h"

class CMergeAppPage : public CQxProgramPage
{
public:
    CMergeAppPage();

    // Whether the arguments name all four files.
    static bool ArgsComplete(const wxString& args);

protected:
    void LoadValues(CQxSettings& s) override;
    void ExchangeOwnChecks(bool save) override;
    void OnProgramChoice() override;
    void StoreValues() override;

private:
    int m_bNsf = 0;
};
