/*
 * Edits how much revision history is fetched and how it is shown. The choice between all and a
 * number is kept as m_bFetchAll, the number apart from it, and the number's box is enabled only
 * while all is not chosen. Validation happens in DoDataExchange, whose result on saving is that of
 * reading the number.
 */
#include "CHistoryPage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "QxPageValues.h"
#include "QxResourceIds.h"

#include <wx/radiobut.h>

CHistoryPage::CHistoryPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_HISTORY) {}

bool CHistoryPage::OnInitDialog()
{
    if (CQxSettings* s = Settings())
    {
        m_bFetchAll = s->m_FetchAllHist.load();
        m_FetchCount = s->m_FetchHistCount.load();
        m_bShowIntegs = s->m_EnableRevHistShowIntegs.load();
        m_bShortDescs = s->m_UseShortRevHistDesc.load();
    }
    for (uint32_t id : {IDC_PREF_HIST_FETCH_ALL, IDC_PREF_HIST_FETCH_SOME})
        GetWindow()->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnFetchChoice(); },
            guiplatform::CommandIds::ToWx(id));
    if (!CQxOptionsPage::OnInitDialog()) return false;
    OnFetchChoice();
    return true;
}

bool CHistoryPage::DoDataExchange(bool save)
{
    // The buttons count from 0 for all and 1 for some, the reverse of the flag, so it is turned
    // round here and back again after reading.
    int some = m_bFetchAll ? 0 : 1;
    ExchangeRadio(save, {IDC_PREF_HIST_FETCH_ALL, IDC_PREF_HIST_FETCH_SOME}, some);
    ExchangeCheck(save, IDC_PREF_HIST_SHOW_INTEGS, m_bShowIntegs);
    ExchangeCheck(save, IDC_PREF_HIST_SHORT_DESCS, m_bShortDescs);
    if (!save)
    {
        wxString count = wxString::Format("%d", m_FetchCount);
        ExchangeText(false, IDC_PREF_HIST_FETCH_COUNT, count);
        return true;
    }
    m_bFetchAll = some == 0;
    // The number is read even when all is chosen, and must lie between 0 and kMaxFetchCount.
    return QxReadNumber(GetWindow(), IDC_PREF_HIST_FETCH_COUNT, 0, kMaxFetchCount, m_FetchCount);
}

void CHistoryPage::OnFetchChoice()
{
    auto* all = Control<wxRadioButton>(IDC_PREF_HIST_FETCH_ALL);
    // Without the button the box stays enabled.
    EnableControl(IDC_PREF_HIST_FETCH_COUNT, !(all && all->GetValue()));
}

void CHistoryPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    StoreIfChanged(s->m_FetchAllHist.load(), m_bFetchAll,
                   [s](int v) { return s->SetFetchAllHist(v); });
    int count = 0;
    // The helper decides from the choice and both numbers whether there is anything to store;
    // count is used only if it says so.
    if (QxFetchCountToStore(m_bFetchAll, s->m_FetchHistCount.load(), m_FetchCount, count))
        Store(s->SetFetchHistCount(count));
    StoreIfChanged(s->m_EnableRevHistShowIntegs.load(), m_bShowIntegs,
                   [s](int v) { return s->SetEnableRevHistShowIntegs(v); });
    StoreIfChanged(s->m_UseShortRevHistDesc.load(), m_bShortDescs,
                   [s](int v) { return s->SetUseShortRevHistDesc(v); });
}
