// CQuorlWindowHost: the main window's services for the describe window
// and the operation dialogs (IQxWindowHost), over the program's frame.
#pragma once

#include "IQxWindowHost.h"

// A forward declaration is enough, as the class keeps just a reference.
class CMainFrame;

// Has no state besides the frame reference, so there is nothing here to keep in step with the
// frame.
class CQuorlWindowHost : public IQxWindowHost
{
public:
    // The frame is not owned and must outlive this object.
    explicit CQuorlWindowHost(CMainFrame& frame) : m_Frame(frame) {}

    void AddModelessWindow(wxWindow* window) override;
    void ModelessClosed(wxWindow* window) override;
    void SetStatusBarText(const wxString& text) override;
    void DelayAutoRefresh() override;
    void SetPanesRedraw(bool redraw) override;
    bool PrintText(const wxString& text, const wxString& title) override;
    void PageSetup() override;
    wxString GetFindText() const override;
    int GetFindFlags() const override;
    void ShowPreferencesPage(uint32_t page) override;
    void PostFrameCommand(uint32_t command) override;
    bool InHistoryMode() const override;
    bool HasMorvaneTools() const override;
    // 0 when the pane holds no list control; callers must expect that.
    guiplatform::TargetId GetPaneTarget(int pane) const override;
    guiplatform::TargetId GetDepotTarget() const override;

private:
    CMainFrame& m_Frame;
};
