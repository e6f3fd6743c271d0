// CLabelsPage: the labels pane's page (template 114). The drop option's
// values and its radios' positions differ.
#pragma once

#include "CQxOptionsPage.h"

class CLabelsPage : public CQxOptionsPage
{
public:
    CLabelsPage();

    // The radio position of a stored value, -1 for a value outside 0 to
    // 6; and the value of a position.
    static int PositionOfValue(int value);
    static int ValueOfPosition(int position);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    int m_bFilesInDialog = 0, m_bPreviewDetail = 0;
    int m_DropOption = 0;
    // A stored value no radio shows stays until the user picks a radio.
    bool m_bRadioPicked = false;
};
