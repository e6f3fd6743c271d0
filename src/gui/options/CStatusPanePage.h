// CStatusPanePage: what the status pane shows and keeps (template 110):
// the command trace, times, all messages or warnings and errors only, the
// tip of a cut-off line, the log's opener, the number of lines kept, and
// the crash reports.
#pragma once

#include "CQxOptionsPage.h"

class CStatusPanePage : public CQxOptionsPage
{
public:
    CStatusPanePage();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    void OnDefaultLines();

    int m_bTrace = 0, m_bTime = 0, m_b24Hour = 0, m_bAllMsgs = 0, m_bTruncTip = 0;
    int m_bLogInEditor = 0, m_MaxLines = 0, m_bCrashReports = 0;
};
