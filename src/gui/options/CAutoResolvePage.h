// CAutoResolvePage: the preselected options of resolving (template 127):
// the auto-resolve dialog's mode and where the two-way and three-way
// resolves start. Unlike the other pages it copies its values when the
// preferences dialog is built.
#pragma once

#include "CQxOptionsPage.h"

class CAutoResolvePage : public CQxOptionsPage
{
public:
    CAutoResolvePage();

protected:
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    int m_ResolveDefault = 3;
    int m_TwoWayDefault = 0;
    int m_ThreeWayDefault = 2;
};
