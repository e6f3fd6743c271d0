/*
 * Carries four workspace flags from the settings to check boxes and back. OnInitDialog loads the
 * members before calling the base class, DoDataExchange moves them in either direction, and
 * StoreValues writes them in a chain.
 */
#include "CClientsPage.h"

#include "CQxSettings.h"
#include "QxResourceIds.h"

CClientsPage::CClientsPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_CLIENTS) {}

bool CClientsPage::OnInitDialog()
{
    if (CQxSettings* s = Settings())
    {
        m_bClearAndReload = s->m_ClearAndReload.load();
        m_bDepotInView = s->m_UseDepotInClientView.load();
        m_bLocalTemplate = s->m_LocalCliTemplateSw.load();
        m_bSubmitOpts = s->m_UseClientSpecSubmitOpts.load();
    }
    return CQxOptionsPage::OnInitDialog();
}

bool CClientsPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, IDC_PREF_CLIENTS_CLEAR_RELOAD, m_bClearAndReload);
    ExchangeCheck(save, IDC_PREF_CLIENTS_DEPOT_IN_VIEW, m_bDepotInView);
    ExchangeCheck(save, IDC_PREF_CLIENTS_LOCAL_TEMPLATE, m_bLocalTemplate);
    ExchangeCheck(save, IDC_PREF_CLIENTS_SUBMIT_OPTIONS, m_bSubmitOpts);
    return true;
}

// Only the first flag is compared with its stored value; the other three are written whenever the
// chain reaches them.
void CClientsPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    // Stopping at the first failed write.
    if (StoreIfChanged(s->m_ClearAndReload.load(), m_bClearAndReload,
                       [s](int v) { return s->SetClearAndReload(v); }) &&
        Store(s->SetUseDepotInClientView(m_bDepotInView)) &&
        Store(s->SetLocalCliTemplateSw(m_bLocalTemplate)))
        Store(s->SetUseClientSpecSubmitOpts(m_bSubmitOpts));
}
