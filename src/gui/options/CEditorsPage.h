// CEditorsPage: the programs that edit and view files (template 309): the
// editor with its browse and console flag, the editor associations (which
// their dialog stores at once), whether the desktop's associations are
// ignored, the extensions opened for edit before editing and those
// viewed through a temporary copy.
#pragma once

#include "CQxAssocList.h"
#include "CQxOptionsPage.h"

class CEditorsPage : public CQxOptionsPage
{
public:
    CEditorsPage();

    // The two extension lists as compared and stored.
    static wxString NormalizeOpenForEditExts(const wxString& text);
    static wxString NormalizeTempForExts(const wxString& text);

    CQxAssocList& Associations() { return m_Assoc; }

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    void OnBrowseEditor();
    void OnUseOpenForEdit();
    void OnTempChoice();

    CQxAssocList m_Assoc{CQxAssocList::kEditor};
    int m_bIgnoreWinAssoc = 0, m_bEditAppIsConsole = 0, m_bUseOpenForEdit = 0;
    int m_UseTempForView = 0;
    wxString m_EditApp, m_OpenForEditExts, m_TempForExts;
};
