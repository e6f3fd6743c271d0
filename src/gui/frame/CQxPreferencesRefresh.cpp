/*
 * Compares two copies of the settings and turns the differences into a plan of refreshes; it
 * carries nothing out itself. The caller takes one copy before the change and one after it, and
 * Decide works on these alone. The choice of the dialog's first page is independent of that
 * comparison.
 */
#include "CQxPreferencesRefresh.h"

#include "CQxSettings.h"
#include "QxResourceIds.h"

CQxPreferencesRefresh::Snapshot CQxPreferencesRefresh::Take(const CQxSettings& s)
{
    Snapshot v;
    v.showDeleted = s.m_ShowDeleted.load();
    v.showFileTypes = s.m_ShowFileTypes.load();
    v.showOpenActions = s.m_ShowOpenActions.load();
    v.showChangeDescs = s.m_ShowChangeDescs.load();
    v.fetchAllChanges = s.m_FetchAllChanges.load();
    v.fetchChangeCount = s.m_FetchChangeCount.load();
    v.fetchAllJobs = s.m_FetchAllJobs.load();
    v.fetchJobCount = s.m_FetchJobCount.load();
    v.pendingOtherClients = s.m_EnablePendingChgsOtherClients.load();
    v.showStatusMsgs = s.m_ShowStatusMsgs.load();
    v.maxStatusLines = s.m_MaxStatusLines.load();
    v.showHidden = s.m_ShowHiddenFilesNotInDepot.load();
    v.port = s.GetPort();
    return v;
}

CQxPreferencesRefresh::Plan CQxPreferencesRefresh::Decide(const Snapshot& a, const Snapshot& b,
                                                          bool portChanged, bool fullPending)
{
    Plan p;
    p.showAllChanged = a.showStatusMsgs != b.showStatusMsgs;
    p.lineLimitsChanged = a.maxStatusLines != b.maxStatusLines;
    const bool samePort = a.port == b.port;
    bool full = fullPending;
    // The first matching case wins: with another port the depot caption is not flagged, even if
    // the deleted-files setting changed as well.
    if (!samePort)
        full = true;
    else if (a.showDeleted != b.showDeleted || a.showFileTypes != b.showFileTypes)
    {
        full = true;
        p.depotCaption = true;
    }
    else if (a.showOpenActions != b.showOpenActions || a.showChangeDescs != b.showChangeDescs ||
             a.pendingOtherClients != b.pendingOtherClients || a.showHidden != b.showHidden)
        full = true;
    // The fetch limits stand outside the chain above. If only the change count goes from 100 to
    // 200, clearSubmitted is set and fullRefresh stays as fullPending gave it.
    p.clearSubmitted =
        a.fetchAllChanges != b.fetchAllChanges || a.fetchChangeCount != b.fetchChangeCount;
    p.clearJobs = a.fetchAllJobs != b.fetchAllJobs || a.fetchJobCount != b.fetchJobCount;
    p.fullRefresh = full;
    // A differing port has already forced full, but portChanged alone has not: it counts only when
    // something else asks for a full refresh.
    p.otherServer = full && (!samePort || portChanged);
    return p;
}

uint32_t CQxPreferencesRefresh::StartPage(uint32_t suggested, uint32_t page, int startUpOption,
                                          int startUpPage)
{
    if (page) return page;
    // With page 0, suggestion 7 and option 1, the suggestion is passed over for the stored page.
    // Option 0 without a suggestion ends at the connection page.
    if (suggested && startUpOption == 0) return suggested;
    // A stored page of 0 shows none; only the stored page may.
    if (startUpOption == 1) return uint32_t(startUpPage);
    return IDD_PREF_PAGE_CONNECTION;
}
