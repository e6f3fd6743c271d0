// CDoubleClickPage: what a double click on a file does (template 325).
#pragma once

#include "CQxOptionsPage.h"

class CDoubleClickPage : public CQxOptionsPage
{
public:
    CDoubleClickPage();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    int m_Option = 0;
};
