/*
 * Keeps one number, the position of the chosen radio button: it is loaded from the settings before
 * the base class sets up the page, exchanged with the eight buttons and handed to StoreIfChanged
 * on saving.
 */
#include "CDoubleClickPage.h"

#include "CQxSettings.h"
#include "QxResourceIds.h"

CDoubleClickPage::CDoubleClickPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_DOUBLE_CLICK) {}

bool CDoubleClickPage::OnInitDialog()
{
    if (CQxSettings* s = Settings()) m_Option = s->m_DoubleClickOption.load();
    return CQxOptionsPage::OnInitDialog();
}

bool CDoubleClickPage::DoDataExchange(bool save)
{
    // The order of the buttons is the meaning of the stored number, with sync at 4, so a new
    // button can go only at the end.
    ExchangeRadio(save,
                  {IDC_PREF_CLICK_DEFAULT, IDC_PREF_CLICK_OPEN_FOR_EDIT, IDC_PREF_CLICK_EDIT,
                   IDC_PREF_CLICK_OPEN_FILE, IDC_PREF_CLICK_SYNC, IDC_PREF_CLICK_DIFF,
                   IDC_PREF_CLICK_FILE_INFO, IDC_PREF_CLICK_HISTORY},
                  m_Option);
    return true;
}

void CDoubleClickPage::StoreValues()
{
    if (CQxSettings* s = Settings())
        StoreIfChanged(s->m_DoubleClickOption.load(), m_Option,
                       [s](int v) { return s->SetDoubleClickOption(v); });
}
