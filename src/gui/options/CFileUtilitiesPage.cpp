/*
 * Loads the annotate and time-lapse options, shows the two integration checks only when the filter
 * setting is on, and stores those checks as 0 when it is off. The filter is read once, in
 * OnInitDialog, and the same value decides both the showing and the storing.
 */
#include "CFileUtilitiesPage.h"

#include "CQxSettings.h"
#include "QxResourceIds.h"

CFileUtilitiesPage::CFileUtilitiesPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_FILE_UTILITIES) {}

bool CFileUtilitiesPage::OnInitDialog()
{
    if (CQxSettings* s = Settings())
    {
        m_WhiteSpace = s->m_AnnotateWhtSpace.load();
        m_bAnnotateIncInteg = s->m_AnnotateIncInteg.load();
        m_bTlvIncInteg = s->m_TLVIncInteg.load();
        m_bFilter = s->m_EnableSubChgIntegFilter.load() != 0;
    }
    ShowControls({IDC_PREF_ANNOTATE_INC_INTEG, IDC_PREF_TLV_INC_INTEG}, m_bFilter);
    return CQxOptionsPage::OnInitDialog();
}

bool CFileUtilitiesPage::DoDataExchange(bool save)
{
    ExchangeRadio(save,
                  {IDC_PREF_ANNOTATE_WHITESPACE, IDC_PREF_ANNOTATE_IGNORE_AMOUNT,
                   IDC_PREF_ANNOTATE_IGNORE_ALL},
                  m_WhiteSpace);
    ExchangeCheck(save, IDC_PREF_ANNOTATE_INC_INTEG, m_bAnnotateIncInteg);
    ExchangeCheck(save, IDC_PREF_TLV_INC_INTEG, m_bTlvIncInteg);
    return true;
}

void CFileUtilitiesPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    StoreIfChanged(s->m_AnnotateWhtSpace.load(), m_WhiteSpace,
                   [s](int v) { return s->SetAnnotateWhtSpace(v); });
    // The check counts only together with the filter: a saved 1 with the filter off gives 1 && 0,
    // so 0 is stored.
    StoreIfChanged(s->m_AnnotateIncInteg.load(), int(m_bAnnotateIncInteg && m_bFilter),
                   [s](int v) { return s->SetAnnotateIncInteg(v); });
    StoreIfChanged(s->m_TLVIncInteg.load(), int(m_bTlvIncInteg && m_bFilter),
                   [s](int v) { return s->SetTLVIncInteg(v); });
}
