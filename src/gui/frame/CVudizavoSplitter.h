// CVudizavoSplitter: the main window's outer splitter, the pane area
// above the status pane. When the window is resized the whole change
// goes to the top row: the status pane keeps the height the user gave
// it. Every layout outside a frame resize records the row heights;
// KeepBottomRow re-applies the recorded bottom height after one.
#pragma once

#include "CFlatSplitter.h"

class CVudizavoSplitter : public CFlatSplitter
{
public:
    CVudizavoSplitter() = default;
    CVudizavoSplitter(wxWindow* parent, wxWindowID id);
    bool Create(wxWindow* parent, wxWindowID id);

    // Lays the panes out; records the heights unless m_bFrameSizing.
    void RecalcLayout();
    void KeepBottomRow();
    // Row heights as laid out now.
    int TopHeight() const { return PaneCell(0).height; }
    int BottomHeight() const { return PaneCell(1).height; }

    wxRect m_rcClient;
    int m_nOverhead = 0;
    int m_nTopHeight = 0;
    int m_nBottomHeight = 0;
    // Set by the owner while its own resize handling runs.
    bool m_bFrameSizing = false;

private:
    void OnSashChanged(wxSplitterEvent& event);
    void OnSize(wxSizeEvent& event);
    wxDECLARE_DYNAMIC_CLASS(CVudizavoSplitter);
};
