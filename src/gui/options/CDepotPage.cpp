/*
 * Edits what the depot tree shows, how it expands at start, and two limits held as text.
 * OnInitDialog loads the members and sets the dependent controls through OnClientPath and
 * OnExpandChoice, which also answer the user's clicks. DoDataExchange only copies and returns
 * true, so odd text in the busy wait does not block the apply; BusyWaitFromText makes a valid
 * number of it in StoreValues. That method writes the flags first, then the expand choice and the
 * limits, where the first failure ends the work.
 */
#include "CDepotPage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "QxResourceIds.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include <algorithm>

namespace
{
// Position of the path button in the radio group, and so the flag value with which the path text
// is used.
constexpr int kExpandToPath = 2;
constexpr int kBusyWaitLow = 100, kBusyWaitHigh = 9999;
// OnInitDialog binds the click handler to these. DoDataExchange lists the same buttons again, and
// the two lists have to agree.
constexpr uint32_t kExpandRadios[] = {IDC_PREF_DEPOT_EXPAND_NONE, IDC_PREF_DEPOT_EXPAND_LAST,
                                      IDC_PREF_DEPOT_EXPAND_PATH};
} // namespace

CDepotPage::CDepotPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_DEPOT) {}

int CDepotPage::BusyWaitFromText(const wxString& text)
{
    wxString trimmed = text;
    trimmed.Trim().Trim(false);
    long value = 0;
    for (wxUniChar c : trimmed)
    {
        // Reading ends at the first character that is not a digit: "250ms" gives 250, and "-5"
        // gives 0, which is raised to 100. The size test keeps long input from overflowing:
        // "123456" stops at 12345 and is clamped to 9999.
        if (c < '0' || c > '9' || value > kBusyWaitHigh) break;
        value = value * 10 + (c - '0');
    }
    return int(std::clamp<long>(value, kBusyWaitLow, kBusyWaitHigh));
}

bool CDepotPage::OnInitDialog()
{
    if (CQxSettings* s = Settings())
    {
        m_bShowDeleted = s->m_ShowDeleted.load();
        m_bShowNotInDepot = s->m_ShowHiddenFilesNotInDepot.load();
        m_bShowFileTypes = s->m_ShowFileTypes.load();
        m_bShowClientPath = s->m_ShowClientPath.load();
        m_bHiLite = s->m_ShowDepotPathHiLite.load();
        m_bDiff2InDialog = s->m_Diff2InDialog.load();
        m_bAutoTreeExpand = s->m_AutoTreeExpand.load();
        m_ExpandFlag = s->m_ExpandFlag.load();
        m_ExpandPath = s->m_ExpandPath.Get();
        m_ExtSortMax = s->m_ExtSortMax.Get();
        m_BusyWait = wxString::Format("%d", s->m_BusyWaitTime.load());
    }
    wxWindow* page = GetWindow();
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnClientPath(); },
        guiplatform::CommandIds::ToWx(IDC_PREF_DEPOT_CLIENT_PATH));
    for (uint32_t id : kExpandRadios)
        page->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnExpandChoice(true); },
            guiplatform::CommandIds::ToWx(id));
    if (!CQxOptionsPage::OnInitDialog()) return false;
    OnClientPath();
    // Passing false leaves the focus alone while the page opens; the radio buttons' handler passes
    // true.
    OnExpandChoice(false);
    return true;
}

bool CDepotPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, IDC_PREF_DEPOT_DELETED, m_bShowDeleted);
    ExchangeCheck(save, IDC_PREF_DEPOT_NOT_IN_DEPOT, m_bShowNotInDepot);
    ExchangeCheck(save, IDC_PREF_DEPOT_FILE_TYPES, m_bShowFileTypes);
    ExchangeCheck(save, IDC_PREF_DEPOT_CLIENT_PATH, m_bShowClientPath);
    ExchangeCheck(save, IDC_PREF_DEPOT_HILITE, m_bHiLite);
    ExchangeCheck(save, IDC_PREF_DEPOT_DIFF2_DIALOG, m_bDiff2InDialog);
    ExchangeCheck(save, IDC_PREF_DEPOT_AUTO_EXPAND, m_bAutoTreeExpand);
    ExchangeRadio(
        save, {IDC_PREF_DEPOT_EXPAND_NONE, IDC_PREF_DEPOT_EXPAND_LAST, IDC_PREF_DEPOT_EXPAND_PATH},
        m_ExpandFlag);
    ExchangeText(save, IDC_PREF_DEPOT_EXPAND_TEXT, m_ExpandPath);
    ExchangeText(save, IDC_PREF_DEPOT_EXT_SORT_MAX, m_ExtSortMax);
    ExchangeText(save, IDC_PREF_DEPOT_BUSY_WAIT, m_BusyWait);
    return true;
}

void CDepotPage::OnClientPath()
{
    auto* check = Control<wxCheckBox>(IDC_PREF_DEPOT_CLIENT_PATH);
    // The highlight check is disabled but not cleared, so its value survives turning the client
    // path off and on.
    EnableControl(IDC_PREF_DEPOT_HILITE, check && check->GetValue());
}

void CDepotPage::OnExpandChoice(bool moveFocus)
{
    auto* path = Control<wxRadioButton>(IDC_PREF_DEPOT_EXPAND_PATH);
    const bool toPath = path && path->GetValue();
    EnableControl(IDC_PREF_DEPOT_EXPAND_TEXT, toPath);
    // The edit is enabled above before it gets the focus, as a disabled control cannot take it.
    // Until m_bInitialized is set, a choice does not move the focus.
    if (toPath && moveFocus && m_bInitialized)
        if (wxWindow* edit = Control(IDC_PREF_DEPOT_EXPAND_TEXT)) edit->SetFocus();
}

void CDepotPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    // A failed write among these flags does not stop the ones after it; the test of
    // m_nFailedWrites that follows them does.
    StoreIfChanged(s->m_ShowDeleted.load(), m_bShowDeleted,
                   [s](int v) { return s->SetShowDeleted(v); });
    StoreIfChanged(s->m_ShowHiddenFilesNotInDepot.load(), m_bShowNotInDepot,
                   [s](int v) { return s->SetShowHiddenFilesNotInDepot(v); });
    StoreIfChanged(s->m_ShowFileTypes.load(), m_bShowFileTypes,
                   [s](int v) { return s->SetShowFileTypes(v); });
    StoreIfChanged(s->m_ShowClientPath.load(), m_bShowClientPath,
                   [s](int v) { return s->SetShowClientPath(v); });
    StoreIfChanged(s->m_ShowDepotPathHiLite.load(), m_bHiLite,
                   [s](int v) { return s->SetShowDepotPathHiLite(v); });
    StoreIfChanged(s->m_Diff2InDialog.load(), m_bDiff2InDialog,
                   [s](int v) { return s->SetDiff2InDialog(v); });
    StoreIfChanged(s->m_AutoTreeExpand.load(), m_bAutoTreeExpand,
                   [s](int v) { return s->SetAutoTreeExpand(v); });
    // From here the first failed write ends the apply.
    if (m_nFailedWrites) return;
    if (!Store(s->SetExpandFlag(m_ExpandFlag))) return;
    // The path is stored only with the choice that uses it. With another choice an edited path is
    // dropped and the stored one stays.
    if (m_ExpandFlag == kExpandToPath)
    {
        const std::wstring path = m_ExpandPath.ToStdWstring();
        if (!Store(s->SetExpandPath(path))) return;
        // Without a recent connection yet there is nothing to remember the
        // path with: no failure.
        const bool saved = s->SaveConnectionExpandPath(path);
        // An empty first recent entry ends the test before Store sees the result, so a save that
        // could not work is not counted as failed.
        if (!s->GetRecentPcu(0).empty() && !Store(saved)) return;
    }
    // The sort limit stays text: blanks are trimmed, and no number is read from it here.
    wxString sortMax = m_ExtSortMax;
    sortMax.Trim().Trim(false);
    if (!Store(s->SetExtSortMax(sortMax.ToStdWstring()))) return;
    Store(s->SetBusyWaitTime(BusyWaitFromText(m_BusyWait)));
}
