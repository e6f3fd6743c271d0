/*
 * Edits the start-up choice of the options and their automatic expansion, loading both in
 * OnInitDialog and writing back changes in StoreValues.
 */
#include "CDisplayPage.h"

#include "CQxSettings.h"
#include "QxResourceIds.h"

namespace
{
// Position of the connection button in the radio group, and the highest value the group can show.
constexpr int kConnectionPage = 2;
}

CDisplayPage::CDisplayPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_DISPLAY) {}

bool CDisplayPage::OnInitDialog()
{
    if (CQxSettings* s = Settings())
    {
        m_StartUpOption = s->m_OptionStartUpOption.load();
        // A stored -1 or 3 becomes 2, so that a button can be selected. StoreValues compares with
        // the setting itself, so the next apply also corrects the stored number.
        if (m_StartUpOption < 0 || m_StartUpOption > kConnectionPage)
            m_StartUpOption = kConnectionPage;
        m_bAutoExpand = s->m_AutoExpandOptions.load();
    }
    return CQxOptionsPage::OnInitDialog();
}

bool CDisplayPage::DoDataExchange(bool save)
{
    ExchangeRadio(save,
                  {IDC_PREF_DISPLAY_SUGGESTED, IDC_PREF_DISPLAY_LAST, IDC_PREF_DISPLAY_CONNECTION},
                  m_StartUpOption);
    ExchangeCheck(save, IDC_PREF_DISPLAY_EXPAND, m_bAutoExpand);
    return true;
}

void CDisplayPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    StoreIfChanged(s->m_OptionStartUpOption.load(), m_StartUpOption,
                   [s](int v) { return s->SetOptionStartUpOption(v); });
    StoreIfChanged(s->m_AutoExpandOptions.load(), m_bAutoExpand,
                   [s](int v) { return s->SetAutoExpandOptions(v); });
}
