// CQxPreferencesRefresh: what the main window refreshes after the
// preferences or the connection changed. A snapshot of the settings the
// panes depend on is taken before; Decide compares it with the values
// after and names the refreshes, from none up to reloading every pane.
#pragma once

#include <cstdint>
#include <string>

class CQxSettings;

class CQxPreferencesRefresh
{
public:
    struct Snapshot
    {
        int showDeleted = 0, showFileTypes = 0, showOpenActions = 0, showChangeDescs = 0;
        int fetchAllChanges = 0, fetchChangeCount = 0, fetchAllJobs = 0, fetchJobCount = 0;
        int pendingOtherClients = 0, showStatusMsgs = 0, maxStatusLines = 0, showHidden = 0;
        std::wstring port;
    };
    static Snapshot Take(const CQxSettings& settings);

    struct Plan
    {
        bool showAllChanged = false; // the status pane follows "ShowStatusMsgs"
        bool lineLimitsChanged = false;
        bool depotCaption = false;   // rebuilt for the depot view mode
        bool clearSubmitted = false; // fetch limits changed
        bool clearJobs = false;
        bool fullRefresh = false; // the depot pane refreshes
        bool otherServer = false; // ... as a complete reload, every list emptied
    };
    // fullPending: a full refresh is due from before (or show was 0).
    static Plan Decide(const Snapshot& before, const Snapshot& after, bool portChanged,
                       bool fullPending);

    // The dialog's start page: page when given; else the suggested page
    // when "OptionStartUpOption" is 0; else "OptionStartUpPage" when it
    // is 1 (0 there: no page); else the connection page.
    static uint32_t StartPage(uint32_t suggested, uint32_t page, int startUpOption,
                              int startUpPage);
};
