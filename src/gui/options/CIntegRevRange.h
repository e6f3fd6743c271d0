// CIntegRevRange: the revision-range page of the integrate options sheet
// (template 262). Each end is none (the "from" side) or the head (the
// "to" side), a revision number, or a value after an at sign of one of
// four types; the label and workspace types browse their panes. The host
// hands the texts, kinds and type indexes in and reads them back after OK.
#pragma once

#include "CQxOptionsPage.h"
#include "WxMessageBus.h"

#include <functional>

class CIntegRevRange : public CQxOptionsPage
{
public:
    CIntegRevRange();

    // Kinds: 0 none (from) / head (to), 1 revision, 2 value.
    enum
    {
        kNone = 0,
        kRevision = 1,
        kValue = 2
    };
    // Value types, in the order of the type boxes.
    enum
    {
        kTypeChange = 0,
        kTypeLabel = 1,
        kTypeDate = 2,
        kTypeClient = 3
    };

    wxString m_FromRev, m_FromValue, m_ToRev, m_ToValue;
    int m_FromKind = 0;
    int m_ToKind = 0;
    // Exchanged with the host: the texts without a leading "#" or "@".
    wxString m_FromText, m_ToText;
    int m_FromTypeIndex = 0;
    int m_ToTypeIndex = 0;

    // The page's OK in the sheet: the texts of the chosen kinds, trimmed.
    void OnOK() override;

    // The pane a browse asks (label type: the labels pane, workspace type:
    // the clients pane); 0 for none. Tests replace it.
    std::function<guiplatform::TargetId(int type)> m_PaneOfType;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void ApplyRule(bool to, bool focus);
    void ApplyTypeRule(bool to);
    void OnBrowse(bool to);
    void OnMessage(guiplatform::QxMessageEvent& event);
};
