// CJobsPage: the jobs pane's page (template 113): polling for changed
// jobs, how many jobs are fetched, and the pane's column choice.
#pragma once

#include "CQxOptionsPage.h"

class CJobsPage : public CQxOptionsPage
{
public:
    CJobsPage();

    static constexpr int kMaxFetchCount = 1000000;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    void OnFetchChoice();
    void OnColumns();

    int m_bAutoPollJobs = 0;
    // What the check showed at start: the connection page has a check of
    // the same setting, and only a change of this one is written here.
    int m_bAutoPollShown = 0;
    int m_bFetchAll = 0, m_FetchCount = 100;
};
