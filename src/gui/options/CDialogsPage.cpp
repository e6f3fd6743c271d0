/*
 * Shows three warnings as check boxes and stores the opposite of each. The values are inverted
 * once on loading in OnInitDialog and once on writing in StoreValues, so the members and
 * DoDataExchange deal only with "shown". Changing one side alone would flip the settings on apply.
 */
#include "CDialogsPage.h"

#include "CQxSettings.h"
#include "QxResourceIds.h"

CDialogsPage::CDialogsPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_DIALOGS) {}

bool CDialogsPage::OnInitDialog()
{
    if (CQxSettings* s = Settings())
    {
        m_bDiscardFormChgs = !s->m_DontShowDiscardFormChgs.load();
        m_bNewClient = !s->m_DontShowYouHaveCr8NewClient.load();
        m_bChangedView = !s->m_DontShowYouHaveChgClientView.load();
    }
    return CQxOptionsPage::OnInitDialog();
}

bool CDialogsPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, IDC_PREF_DIALOGS_DISCARD_FORM, m_bDiscardFormChgs);
    ExchangeCheck(save, IDC_PREF_DIALOGS_NEW_CLIENT, m_bNewClient);
    ExchangeCheck(save, IDC_PREF_DIALOGS_CHANGED_VIEW, m_bChangedView);
    return true;
}

void CDialogsPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    // The inverted value is the one compared: a checked box, 1 in the member, is stored as 0, and
    // an untouched box matches its setting.
    StoreIfChanged(s->m_DontShowDiscardFormChgs.load(), int(!m_bDiscardFormChgs),
                   [s](int v) { return s->SetDontShowDiscardFormChgs(v); });
    StoreIfChanged(s->m_DontShowYouHaveCr8NewClient.load(), int(!m_bNewClient),
                   [s](int v) { return s->SetDontShowYouHaveCr8NewClient(v); });
    StoreIfChanged(s->m_DontShowYouHaveChgClientView.load(), int(!m_bChangedView),
                   [s](int v) { return s->SetDontShowYouHaveChgClientView(v); });
}
