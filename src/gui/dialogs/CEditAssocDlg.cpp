/*
 * Gives the shared association form its editor template and stores the pair as an editor
 * association, returning false without application state.
 */
#include "CEditAssocDlg.h"

#include "CQxAppState.h"
#include "QxResourceIds.h"

CEditAssocDlg::CEditAssocDlg(wxWindow* owner) : CQxAssocDlg(owner, IDD_EDIT_ASSOC) {}

bool CEditAssocDlg::Store(const std::wstring& extension, const std::wstring& program)
{
    CQxAppState* app = GetAppState();
    return app && app->m_Settings.SetAssociation(extension, program);
}
