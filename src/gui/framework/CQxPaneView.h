// CQxPaneView: a pane of the main window (all but the status pane): a
// caption strip at the top, with the caption text and the pane's own
// toolbar (over the shared toolbar images), and one content control
// below it. Commands reach the content first, then the view, then the
// frame. Concrete views hold their content control, point m_pContent
// at it, create it in CreateContent and fill the toolbar in
// SetToolBarButtons.
#pragma once

#include "CQxPaneContent.h"

#include <wx/font.h>
#include <wx/panel.h>
#include <wx/toolbar.h>

#include <cstdint>
#include <utility>
#include <vector>

class CCaptionTextControl;
class CQuorlToolBarImageList;
class CQxOleDropTarget;

class CQxPaneView : public wxPanel
{
public:
    // images: the shared toolbar image list (null: no button images).
    explicit CQxPaneView(CQuorlToolBarImageList* images);
    ~CQxPaneView() override;

    // Builds the caption strip, the toolbar, the caption and the content,
    // then lays them out (the initial update); false when a part cannot
    // be made (CreateContent of the base says no).
    // swapButtons: "SwapButtonPosition", the toolbar left of the caption.
    bool Create(wxWindow* parent, wxWindowID id, bool shown, bool swapButtons);

    virtual void OnCaptionClick();
    virtual void OnCaptionDblClick() {}
    virtual bool CreateContent() { return false; }
    virtual void SetToolBarButtons() {}
    virtual wxWindow* GetContent() { return m_pContent ? m_pContent->GetWnd() : nullptr; }
    virtual int GetSelectedIndex() { return 0; }
    virtual void SelectByName(const wxString& name)
    {
        if (m_pContent) m_pContent->SelectByName(name);
    }
    virtual wxString GetSelectedName()
    {
        return m_pContent ? m_pContent->GetSelectedName() : wxString();
    }
    // Scrolls the content one step by code (see CQxOleDropTarget); the
    // base has nothing to scroll.
    virtual bool OnScroll(unsigned code, bool doScroll);

    // The pane becomes (true) or stops being the active view: bold or
    // normal caption, toolbar buttons brought up to date.
    virtual void OnActivateView(bool activate);
    // No pane view is active any more (the status pane took over).
    static void DeactivateActiveView();
    // The pane view that is active; null when none is.
    static CQxPaneView* GetActiveView();
    // The caption control shows the content's caption.
    void UpdateCaption();
    // The toolbar stands left of the caption.
    void MoveToolBarFirst();
    bool IsToolBarFirst() const { return m_bToolBarFirst; }

    // Drag notifications, the point in the view's client coordinates,
    // handed to the content in its own.
    virtual wxDragResult OnDragEnter(wxDataObject* data, wxDragResult suggested, wxPoint point);
    virtual wxDragResult OnDragOver(wxDataObject* data, wxDragResult suggested, wxPoint point);
    virtual void OnDragLeave();
    virtual bool OnDrop(wxDataObject* data, wxDragResult effect, wxPoint point);

    // The forwarders CMainFrame::LinkPanes uses: the content's setters.
    void SetBranchWnd(wxWindow* w)
    {
        if (m_pContent) m_pContent->SetBranchWnd(w);
    }
    void SetDeltaWnd(wxWindow* w)
    {
        if (m_pContent) m_pContent->SetDeltaWnd(w);
    }
    void SetClientWnd(wxWindow* w)
    {
        if (m_pContent) m_pContent->SetClientWnd(w);
    }
    void SetDepotWnd(wxWindow* w)
    {
        if (m_pContent) m_pContent->SetDepotWnd(w);
    }
    void SetJobWnd(wxWindow* w)
    {
        if (m_pContent) m_pContent->SetJobWnd(w);
    }
    void SetLabelWnd(wxWindow* w)
    {
        if (m_pContent) m_pContent->SetLabelWnd(w);
    }
    void SetOldChgWnd(wxWindow* w)
    {
        if (m_pContent) m_pContent->SetOldChgWnd(w);
    }
    void SetUserWnd(wxWindow* w)
    {
        if (m_pContent) m_pContent->SetUserWnd(w);
    }

    CQxPaneContent* GetPaneContent() const { return m_pContent; }
    // A pane's content put in place from outside (a stand-in in tests).
    void SetPaneContent(CQxPaneContent* content) { m_pContent = content; }
    CCaptionTextControl* GetCaptionControl() const { return m_pCaption; }
    wxToolBar* GetToolBar() const { return m_pToolBar; }
    wxWindow* GetCaptionStrip() const { return m_pReBar; }
    CQxOleDropTarget* GetPaneDropTarget() const { return m_pDropTarget; }
    int GetCaptionBarHeight() const { return m_nCaptionBarHeight; }
    int GetContentTop() const { return m_nContentTop; }
    bool IsActive() const { return m_bActive; }

protected:
    // For SetToolBarButtons: a button (style 0 plain, 1 separator, 2
    // check, 136 drop-down) with its image in the shared toolbar list.
    void AddToolButton(uint32_t command, int style, int image);

    CQxPaneContent* m_pContent = nullptr;

private:
    void OnInitialUpdate();
    void LayoutPane(const wxSize& size);
    void LayoutStrip();
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);
    void OnCmdMsg(wxCommandEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);

    CQuorlToolBarImageList* m_pImages;
    wxPanel* m_pReBar = nullptr;
    CCaptionTextControl* m_pCaption = nullptr;
    wxToolBar* m_pToolBar = nullptr;
    wxFont m_fontBold;
    wxFont m_fontNormal;
    int m_nCaptionBarHeight = 0;
    int m_nContentTop = 0;
    CQxOleDropTarget* m_pDropTarget = nullptr; // owned by the content window
    bool m_bToolBarFirst = false;
    bool m_bActive = false;
    bool m_bInCommand = false;
    std::vector<std::pair<int, int>> m_ToolImages; // wx id, image
};
