/*
 * Moves three resolve defaults between the settings store and groups of radio buttons. The
 * constructor copies the stored values into members, DoDataExchange passes them to and from the
 * controls, and StoreValues writes back those that differ.
 */
#include "CAutoResolvePage.h"

#include "CQxSettings.h"
#include "QxResourceIds.h"

CAutoResolvePage::CAutoResolvePage() : CQxOptionsPage(IDD_PREF_TEMPLATE_AUTO_RESOLVE)
{
    // Without settings the header's initial values 3, 0 and 2 stay.
    if (CQxSettings* s = Settings())
    {
        m_ResolveDefault = s->m_ResolveDefault.load();
        m_TwoWayDefault = s->m_Resolve2wayDefault.load();
        m_ThreeWayDefault = s->m_Resolve3wayDefault.load();
    }
}

bool CAutoResolvePage::DoDataExchange(bool save)
{
    // The stored number is the button's place in this list, counted from 0: 3 selects
    // IDC_PREF_RESOLVE_MERGE. Reordering the list would change what saved settings mean.
    ExchangeRadio(save,
                  {IDC_PREF_RESOLVE_THEIRS, IDC_PREF_RESOLVE_YOURS, IDC_PREF_RESOLVE_SAFE,
                   IDC_PREF_RESOLVE_MERGE, IDC_PREF_RESOLVE_FORCE},
                  m_ResolveDefault);
    ExchangeRadio(save, {IDC_PREF_RESOLVE2_YOURS, IDC_PREF_RESOLVE2_THEIRS}, m_TwoWayDefault);
    ExchangeRadio(save,
                  {IDC_PREF_RESOLVE3_YOURS, IDC_PREF_RESOLVE3_THEIRS, IDC_PREF_RESOLVE3_MERGED},
                  m_ThreeWayDefault);
    return true;
}

void CAutoResolvePage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    StoreIfChanged(s->m_ResolveDefault.load(), m_ResolveDefault,
                   [s](int v) { return s->SetResolveDefault(v); });
    StoreIfChanged(s->m_Resolve2wayDefault.load(), m_TwoWayDefault,
                   [s](int v) { return s->SetResolve2wayDefault(v); });
    StoreIfChanged(s->m_Resolve3wayDefault.load(), m_ThreeWayDefault,
                   [s](int v) { return s->SetResolve3wayDefault(v); });
}
