// CFileUtilitiesPage: the options of the annotate and time-lapse views
// (template 464). The two integration checks count only while the
// server's changelist integration filter is enabled, and show only then.
#pragma once

#include "CQxOptionsPage.h"

class CFileUtilitiesPage : public CQxOptionsPage
{
public:
    CFileUtilitiesPage();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    int m_WhiteSpace = 0;
    int m_bAnnotateIncInteg = 0;
    int m_bTlvIncInteg = 0;
    bool m_bFilter = true;
};
