#include "CVudizavoSplitter.h"

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(CVudizavoSplitter, CFlatSplitter);

CVudizavoSplitter::CVudizavoSplitter(wxWindow* parent, wxWindowID id)
{
    Create(parent, id);
}

bool CVudizavoSplitter::Create(wxWindow* parent, wxWindowID id)
{
    if (!CFlatSplitter::Create(parent, id)) return false;
    // The bar dragged by the user is a layout outside a frame resize.
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &CVudizavoSplitter::OnSashChanged, this);
    Bind(wxEVT_SIZE, &CVudizavoSplitter::OnSize, this);
    return true;
}

void CVudizavoSplitter::OnSize(wxSizeEvent& event)
{
    // Once the rows are recorded the owner places the bar itself
    // (KeepBottomRow): the base would move it when the window gets small.
    if (!IsSplit() || (m_nTopHeight == 0 && m_nBottomHeight == 0))
    {
        event.Skip();
        return;
    }
    SizeWindows();
}

void CVudizavoSplitter::OnSashChanged(wxSplitterEvent& event)
{
    event.Skip();
    CallAfter([this] { RecalcLayout(); });
}

void CVudizavoSplitter::RecalcLayout()
{
    SizeWindows();
    if (m_bFrameSizing) return;
    m_nTopHeight = TopHeight();
    m_nBottomHeight = BottomHeight();
    m_rcClient = wxRect(GetClientSize());
    m_nOverhead = m_rcClient.GetBottom() + 1 - m_nBottomHeight - m_nTopHeight;
}

void CVudizavoSplitter::KeepBottomRow()
{
    const int bottom = GetClientSize().y;
    const int kept = m_nBottomHeight;
    const int top = std::max(bottom - m_nOverhead - kept, 0);
    SetBarPosition(top);
    RecalcLayout();
    // A window too low for the bottom row cuts it, but the row keeps its
    // height for when the window grows again.
    if (top == 0 && !m_bFrameSizing) m_nBottomHeight = kept;
}
