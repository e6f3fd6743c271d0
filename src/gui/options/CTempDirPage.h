// CTempDirPage: the folder of the temporary files, proven writable at
// every apply (template 310); the program that opens folders; the default
// action for files dropped from the file manager.
#pragma once

#include "CQxOptionsPage.h"

class CTempDirPage : public CQxOptionsPage
{
public:
    CTempDirPage();

    // Whether a file can be made in the folder: it is made (0700, with
    // its parents) when missing and must then be this user's and writable
    // by nobody else; a file of a fresh name is created there exclusively,
    // never through a link, and removed. Shows string 1749 when not.
    bool TestTempDir(const wxString& folder);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    void OnExplorerChoice();
    void OnBrowseFolder();
    void OnBrowseExplorer();

    wxString m_TempFiles, m_AltExplorer;
    int m_Explorer = 0, m_DropAction = 0, m_bTwoPanes = 0;
};
