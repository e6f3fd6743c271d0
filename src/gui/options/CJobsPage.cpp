/*
 * Loads the job settings into the page, lets the user choose between all jobs and a limited count,
 * and writes back what changed. The two radios decide whether the count field is enabled, at the
 * start and at each click. The column button only posts a command to the jobs pane, so it is
 * enabled only if that pane exists when the page starts.
 */
#include "CJobsPage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxPageValues.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <wx/radiobut.h>

using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kJobsPane = 5;
}

CJobsPage::CJobsPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_JOBS) {}

bool CJobsPage::OnInitDialog()
{
    // Without settings the check stays visible; with them it is hidden while polling of the server
    // is off.
    bool poll = true;
    if (CQxSettings* s = Settings())
    {
        m_bAutoPollJobs = m_bAutoPollShown = s->m_AutoPollJobs.load();
        m_bFetchAll = s->m_FetchAllJobs.load();
        m_FetchCount = s->m_FetchJobCount.load();
        poll = s->m_AutoPollServer.load() != 0;
    }
    ShowControls({IDC_PREF_JOBS_AUTO_POLL}, poll);
    wxWindow* page = GetWindow();
    for (uint32_t id : {IDC_PREF_JOBS_FETCH_ALL, IDC_PREF_JOBS_FETCH_SOME})
        page->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnFetchChoice(); }, ToWx(id));
    page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnColumns(); }, ToWx(ID_JOB_CONFIGURE_COLUMNS));
    // The column choice needs the jobs pane.
    IQxWindowHost* host = IQxWindowHost::Get();
    EnableControl(ID_JOB_CONFIGURE_COLUMNS, host && host->GetPaneTarget(kJobsPane) != 0);
    if (!CQxOptionsPage::OnInitDialog()) return false;
    // The count field follows the radio's actual state, so this comes after the base class has
    // done its part of the start.
    OnFetchChoice();
    return true;
}

bool CJobsPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, IDC_PREF_JOBS_AUTO_POLL, m_bAutoPollJobs);
    // The radios count the other way round from the flag: m_bFetchAll 1 gives position 0, the
    // first radio, and 0 gives position 1.
    int some = m_bFetchAll ? 0 : 1;
    ExchangeRadio(save, {IDC_PREF_JOBS_FETCH_ALL, IDC_PREF_JOBS_FETCH_SOME}, some);
    if (!save)
    {
        wxString count = wxString::Format("%d", m_FetchCount);
        ExchangeText(false, IDC_PREF_JOBS_FETCH_COUNT, count);
        return true;
    }
    m_bFetchAll = some == 0;
    // The flag is already updated when the number is read, and the result of that read, with its
    // limits 0 and kMaxFetchCount, is the result of the exchange.
    return QxReadNumber(GetWindow(), IDC_PREF_JOBS_FETCH_COUNT, 0, kMaxFetchCount, m_FetchCount);
}

void CJobsPage::OnFetchChoice()
{
    auto* all = Control<wxRadioButton>(IDC_PREF_JOBS_FETCH_ALL);
    // A missing radio counts as not chosen, which leaves the count enabled.
    EnableControl(IDC_PREF_JOBS_FETCH_COUNT, !(all && all->GetValue()));
}

void CJobsPage::OnColumns()
{
    // The preferences stay open; the pane opens its column choice.
    IQxWindowHost* host = IQxWindowHost::Get();
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (host && bus)
        if (guiplatform::TargetId jobs = host->GetPaneTarget(kJobsPane))
            bus->Post(jobs, ID_JOB_CONFIGURE_COLUMNS, 0, 0);
}

void CJobsPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    // If the check started at 1 and the connection page has since stored 0, an untouched 1 here is
    // not written and the 0 survives. The shown value moves on only after a successful write, so a
    // failed one is tried again at the next apply.
    if (m_bAutoPollJobs != m_bAutoPollShown)
    {
        if (Store(s->SetAutoPollJobs(m_bAutoPollJobs))) m_bAutoPollShown = m_bAutoPollJobs;
    }
    StoreIfChanged(s->m_FetchAllJobs.load(), m_bFetchAll,
                   [s](int v) { return s->SetFetchAllJobs(v); });
    int count = 0;
    if (QxFetchCountToStore(m_bFetchAll, s->m_FetchJobCount.load(), m_FetchCount, count))
        Store(s->SetFetchJobCount(count));
}
