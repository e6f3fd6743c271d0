// CHistoryPage: the revision history's page (template 111).
#pragma once

#include "CQxOptionsPage.h"

class CHistoryPage : public CQxOptionsPage
{
public:
    CHistoryPage();

    // Upper limit that DoDataExchange sets for the number typed.
    static constexpr int kMaxFetchCount = 1000000;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    void OnFetchChoice();

    // These values show when there are no settings to load: everything fetched, with 100 in the
    // disabled box.
    int m_bFetchAll = 1, m_FetchCount = 100;
    int m_bShowIntegs = 1, m_bShortDescs = 0;
};
