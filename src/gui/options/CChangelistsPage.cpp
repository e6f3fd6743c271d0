/*
 * Loads the changelist options into members, shows them in the controls and writes them back on
 * apply. OnInitDialog fills the members, lets the base class initialise and then runs the three
 * enable handlers, so that dependent controls match their check boxes and radio buttons.
 * DoDataExchange parses the two numbers. StoreValues limits the values where needed and writes
 * them in two groups: the first ends at its first failed write, the second carries on past one.
 */
#include "CChangelistsPage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "QxPageValues.h"
#include "QxResourceIds.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include <algorithm>
#include <climits>
#include <functional>

using guiplatform::CommandIds::ToWx;

namespace
{
// Bounds of the description length as stored. The page takes a number outside them and StoreValues
// clamps it, so 10 becomes 31 and 400 becomes 250.
constexpr int kDescLow = 31, kDescHigh = 250;
const wxString kWarnCap = "2000000000";
} // namespace

CChangelistsPage::CChangelistsPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_CHANGELISTS) {}

wxString CChangelistsPage::WarnLimitFromText(const wxString& text)
{
    wxString limit = text;
    limit.Trim().Trim(false);
    // A number of up to nine digits is below the cap and needs no comparison. Without the length
    // test "3" would sort above "2000000000" as text and be replaced by it; "3000000000" has ten
    // characters and is capped.
    if (limit.length() > 9 && limit.compare(kWarnCap) > 0) limit = kWarnCap;
    return limit;
}

bool CChangelistsPage::OnInitDialog()
{
    if (CQxSettings* s = Settings())
    {
        m_bWarnAlreadyOpened = s->m_WarnAlreadyOpened.load();
        m_bSubmitOnlyChged = s->m_SubmitOnlyChged.load();
        m_bRevertUnchged = s->m_RevertUnchged.load();
        m_bAutoReopen = s->m_AutoReopen.load();
        m_WarnLimit = s->m_WarnLimit.Get();
        m_WarnLimitOpen = s->m_WarnLimitOpen.Get();
        m_WarnLimitDiff = s->m_WarnLimitDiff.Get();
        m_bShowOpenActions = s->m_ShowOpenActions.load();
        m_bShowChangeDescs = s->m_ShowChangeDescs.load();
        m_DescLength = s->m_UseLongChglistDesc.load();
        m_bExpandChgLists = s->m_ExpandChgLists.load();
        m_bReExpandChgs = s->m_ReExpandChgs.load();
        m_bOtherClients = s->m_EnablePendingChgsOtherClients.load();
        m_bFetchAll = s->m_FetchAllChanges.load();
        m_FetchCount = s->m_FetchChangeCount.load();
    }
    wxWindow* page = GetWindow();
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSubmitOnlyChanged(); },
        ToWx(IDC_PREF_CHG_SUBMIT_ONLY_CHANGED));
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnShowDescs(); }, ToWx(IDC_PREF_CHG_SHOW_DESCS));
    for (uint32_t id : {IDC_PREF_CHG_FETCH_ALL, IDC_PREF_CHG_FETCH_SOME})
        page->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnFetchChoice(); }, ToWx(id));
    if (!CQxOptionsPage::OnInitDialog()) return false;
    // Setting a check box or radio button from code raises no click event in wxWidgets, so the
    // handlers are called once by hand. They read the controls, not the members, and so come after
    // the base class call.
    OnSubmitOnlyChanged();
    OnShowDescs();
    OnFetchChoice();
    return true;
}

bool CChangelistsPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, IDC_PREF_CHG_WARN_OPENED, m_bWarnAlreadyOpened);
    ExchangeCheck(save, IDC_PREF_CHG_SUBMIT_ONLY_CHANGED, m_bSubmitOnlyChged);
    ExchangeCheck(save, IDC_PREF_CHG_REVERT_UNCHANGED, m_bRevertUnchged);
    ExchangeCheck(save, IDC_PREF_CHG_AUTO_REOPEN, m_bAutoReopen);
    ExchangeText(save, IDC_PREF_CHG_WARN_LIMIT, m_WarnLimit);
    ExchangeText(save, IDC_PREF_CHG_WARN_LIMIT_OPEN, m_WarnLimitOpen);
    ExchangeText(save, IDC_PREF_CHG_WARN_LIMIT_DIFF, m_WarnLimitDiff);
    ExchangeCheck(save, IDC_PREF_CHG_SHOW_ACTIONS, m_bShowOpenActions);
    ExchangeCheck(save, IDC_PREF_CHG_SHOW_DESCS, m_bShowChangeDescs);
    ExchangeCheck(save, IDC_PREF_CHG_EXPAND, m_bExpandChgLists);
    ExchangeCheck(save, IDC_PREF_CHG_REEXPAND, m_bReExpandChgs);
    ExchangeCheck(save, IDC_PREF_CHG_OTHER_CLIENTS, m_bOtherClients);
    // The radio group works with a position, 0 for all and 1 for some, which is the reverse of the
    // flag. A local carries it, and the flag is worked out again from it when saving.
    int some = m_bFetchAll ? 0 : 1;
    ExchangeRadio(save, {IDC_PREF_CHG_FETCH_ALL, IDC_PREF_CHG_FETCH_SOME}, some);
    // Showing only formats the two numbers as text. Saving reads them with QxReadNumber below,
    // which is given the allowed range.
    if (!save)
    {
        wxString length = wxString::Format("%d", m_DescLength);
        ExchangeText(false, IDC_PREF_CHG_DESC_LENGTH, length);
        wxString count = wxString::Format("%d", m_FetchCount);
        ExchangeText(false, IDC_PREF_CHG_FETCH_COUNT, count);
        return true;
    }
    m_bFetchAll = some == 0;
    // Any int will do for the length because StoreValues clamps it, while the count must lie
    // between 0 and kMaxFetchCount. If the length cannot be read, the count is not tried and the
    // exchange returns false.
    return QxReadNumber(GetWindow(), IDC_PREF_CHG_DESC_LENGTH, INT_MIN, INT_MAX, m_DescLength) &&
           QxReadNumber(GetWindow(), IDC_PREF_CHG_FETCH_COUNT, 0, kMaxFetchCount, m_FetchCount);
}

void CChangelistsPage::OnSubmitOnlyChanged()
{
    auto* only = Control<wxCheckBox>(IDC_PREF_CHG_SUBMIT_ONLY_CHANGED);
    auto* revert = Control<wxCheckBox>(IDC_PREF_CHG_REVERT_UNCHANGED);
    if (!only || !revert) return;
    // The dependent check is cleared as well as disabled, so it cannot be stored as on while the
    // main check is off. Turning the main check on again does not bring it back.
    if (!only->GetValue()) revert->SetValue(false);
    revert->Enable(only->GetValue());
}

void CChangelistsPage::OnShowDescs()
{
    auto* show = Control<wxCheckBox>(IDC_PREF_CHG_SHOW_DESCS);
    // A missing check box counts as off, which leaves the length disabled.
    EnableControl(IDC_PREF_CHG_DESC_LENGTH, show && show->GetValue());
}

void CChangelistsPage::OnFetchChoice()
{
    auto* all = Control<wxRadioButton>(IDC_PREF_CHG_FETCH_ALL);
    // Here a missing radio button leaves the count enabled, since only a chosen "all" disables it.
    EnableControl(IDC_PREF_CHG_FETCH_COUNT, !(all && all->GetValue()));
}

void CChangelistsPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    // The submit and warning values stop at the first failed write.
    const std::function<bool()> first[] = {
        [&] { return s->SetWarnAlreadyOpened(m_bWarnAlreadyOpened); },
        [&] { return s->SetSubmitOnlyChged(m_bSubmitOnlyChged); },
        [&] { return s->SetRevertUnchged(m_bRevertUnchged); },
        [&] { return s->SetAutoReopen(m_bAutoReopen); },
        [&] { return s->SetWarnLimit(WarnLimitFromText(m_WarnLimit).ToStdWstring()); },
        [&] { return s->SetWarnLimitOpen(WarnLimitFromText(m_WarnLimitOpen).ToStdWstring()); },
        [&] {
            // This limit is trimmed but does not go through the cap the other two use.
            return s->SetWarnLimitDiff(wxString(m_WarnLimitDiff).Trim().Trim(false).ToStdWstring());
        },
    };
    // The array holds functions, not results, so a setter runs only when its turn comes. A failure
    // leaves the later entries unwritten, but the stores after the loop still run.
    for (const auto& write : first)
        if (!Store(write())) break;
    StoreIfChanged(s->m_ShowOpenActions.load(), m_bShowOpenActions,
                   [s](int v) { return s->SetShowOpenActions(v); });
    StoreIfChanged(s->m_ShowChangeDescs.load(), m_bShowChangeDescs,
                   [s](int v) { return s->SetShowChangeDescs(v); });
    StoreIfChanged(s->m_ExpandChgLists.load(), m_bExpandChgLists,
                   [s](int v) { return s->SetExpandChgLists(v); });
    StoreIfChanged(s->m_ReExpandChgs.load(), m_bReExpandChgs,
                   [s](int v) { return s->SetReExpandChgs(v); });
    StoreIfChanged(s->m_EnablePendingChgsOtherClients.load(), m_bOtherClients,
                   [s](int v) { return s->SetEnablePendingChgsOtherClients(v); });
    StoreIfChanged(s->m_FetchAllChanges.load(), m_bFetchAll,
                   [s](int v) { return s->SetFetchAllChanges(v); });
    int count = 0;
    // The call fills in count, which is stored only when the call returns true.
    if (QxFetchCountToStore(m_bFetchAll, s->m_FetchChangeCount.load(), m_FetchCount, count))
        Store(s->SetFetchChangeCount(count));
    // A stored length outside the range is corrected even when unchanged.
    const int stored = s->m_UseLongChglistDesc.load();
    // A stored 300 left as it is gets written back as 250; an unchanged 100 is not written at all.
    if (m_DescLength != stored || stored < kDescLow || stored > kDescHigh)
        Store(s->SetUseLongChglistDesc(std::clamp(m_DescLength, kDescLow, kDescHigh)));
}
