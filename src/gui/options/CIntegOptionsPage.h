// CIntegOptionsPage: the options of an integrate (template 317). In the
// preferences (m_bPreferences, the constructor's choice) it edits the
// stored defaults and stores all of them at every apply; in the
// integrate options sheet its host fills the fields before the sheet
// runs and reads them back after OK, and nothing is stored. The server
// level of CServerState hides what the server cannot do.
#pragma once

#include "CQxOptionsPage.h"

class CIntegOptionsPage : public CQxOptionsPage
{
public:
    CIntegOptionsPage();

    int m_NoCopy = 0;
    int m_ForceInteg = 0;
    int m_ForceDirect = 0;
    int m_DeleteSource = 0;
    int m_OldServerOption = 0;
    wxString m_FileSpec;
    int m_PermitDelReadd = 0;
    int m_DelReaddType = 2;
    int m_BaselessMerge = 0;
    int m_PassThrough = 0;
    int m_PropagateTypes = 0;
    int m_BaseViaDelReadd = 0;
    int m_IntegUseNewChglist = 0;
    int m_RenameUseNewChglist = 0;
    int m_SyncFirst = 1;

    int m_bPreferences = 1;
    int m_bHideDeleteSource = 0;
    // 1 may offer the old-server check, 2 the file specification.
    int m_IntegKind = 0;

    // In the preferences: stores the twelve defaults, unchanged ones too,
    // and stops at the first failed write. In the sheet: nothing.
    void OnOK() override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    void OnAllFiles();
    void OnSomeFiles();
    void OnPermitDelReadd();
};
