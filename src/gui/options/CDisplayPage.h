// CDisplayPage: how the preferences dialog opens (template 306): the page
// it starts on and whether its tree starts expanded.
#pragma once

#include "CQxOptionsPage.h"

class CDisplayPage : public CQxOptionsPage
{
public:
    CDisplayPage();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    // 0 the opener's page, 1 the last one, 2 the connection page.
    int m_StartUpOption = 2;
    int m_bAutoExpand = 0;
};
