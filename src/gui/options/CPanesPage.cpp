/*
 * Shows two check boxes and, at the apply, writes them to the settings and brings the live menu
 * bar into line. OnInitDialog sets the boxes straight from the settings, not through fields, and
 * StoreValues reads them again when the base's OnOK calls it. ShowFilterItem does the menu work;
 * StoreValues calls it only after a changed filter value was written.
 */
#include "CPanesPage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>

using guiplatform::CommandIds::ToWx;

CPanesPage::CPanesPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_PANES) {}

bool CPanesPage::OnInitDialog()
{
    if (CQxSettings* s = Settings())
    {
        // The box is the inverse of the setting: 0 there means checked here, and StoreValues turns
        // it back the same way.
        if (auto* icons = Control<wxCheckBox>(IDC_PREF_PANES_SIMPLE_ICONS))
            icons->SetValue(s->m_Use256colorIcons.load() == 0);
        if (auto* filter = Control<wxCheckBox>(IDC_PREF_PANES_INTEG_FILTER))
            filter->SetValue(s->m_EnableSubChgIntegFilter.load() != 0);
    }
    return CQxOptionsPage::OnInitDialog();
}

void CPanesPage::ShowFilterItem(wxMenuBar* bar, bool show)
{
    if (!bar) return;
    wxMenu* menu = nullptr;
    wxMenuItem* item = bar->FindItem(ToWx(ID_SUBMITTED_INTEG_FILTER), &menu);
    if (!show)
    {
        if (item && menu) menu->Destroy(item);
        return;
    }
    if (item) return;
    wxMenu* jobs = nullptr;
    if (!bar->FindItem(ToWx(ID_JOB_CLEAR_FILE_FILTER), &jobs) || !jobs) return;
    const wxMenuItemList& items = jobs->GetMenuItems();
    // Insert wants an index, so the items before the clear-filter item are counted: with two
    // before it pos ends as 2, the new item goes there and the clear-filter item moves to 3.
    size_t pos = 0;
    for (wxMenuItem* at : items)
    {
        if (at->GetId() == ToWx(ID_JOB_CLEAR_FILE_FILTER)) break;
        ++pos;
    }
    jobs->Insert(pos, ToWx(ID_SUBMITTED_INTEG_FILTER),
                 guiplatform::LoadStringResource(IDS_JOB_MENU_BY_DEPOT_INTEG));
}

void CPanesPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    auto* icons = Control<wxCheckBox>(IDC_PREF_PANES_SIMPLE_ICONS);
    auto* filter = Control<wxCheckBox>(IDC_PREF_PANES_INTEG_FILTER);
    if (icons)
        StoreIfChanged(s->m_Use256colorIcons.load(), icons->GetValue() ? 0 : 1,
                       [s](int v) { return s->SetUse256colorIcons(v); });
    if (!filter) return;
    const int on = filter->GetValue() ? 1 : 0;
    if (s->m_EnableSubChgIntegFilter.load() != on && Store(s->SetEnableSubChgIntegFilter(on)))
        if (IQxPaneHost* host = QxPaneHost())
            if (auto* frame = dynamic_cast<wxFrame*>(&host->HostWindow()))
                ShowFilterItem(frame->GetMenuBar(), on != 0);
    if (on) return;
    // Without the filter nothing asks for integrations.
    Store(s->SetTLVIncInteg(0));
    Store(s->SetAnnotateIncInteg(0));
}
