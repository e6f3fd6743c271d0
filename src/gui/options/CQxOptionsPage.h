// CQxOptionsPage: one preferences page, the base every page of the
// preferences dialog (and the integrate options sheet) shares.
//
// The object lives as long as its host; its window is made only when the
// page is first shown (Create) and dies with the object. The page copies
// its settings into fields before its window exists, fills the controls
// from them in OnInitDialog and stores them in its apply (OnOK) only once
// initialised, through CQxSettings' setters, counting the failed writes
// and telling the user once per apply. Window thread only.
#pragma once

#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <initializer_list>
#include <string>

class CQxSettings;

class CQxOptionsPage
{
public:
    // templateId: the page's panel template ("dlg<id>"); 0 for a page
    // without controls of its own (an empty panel).
    explicit CQxOptionsPage(uint32_t templateId);
    CQxOptionsPage(const CQxOptionsPage&) = delete;
    CQxOptionsPage& operator=(const CQxOptionsPage&) = delete;
    virtual ~CQxOptionsPage();

    uint32_t TemplateId() const { return m_TemplateId; }
    // Makes the page's window as a child of parent and runs OnInitDialog;
    // the window made before when there is one. Null when the template does
    // not load or OnInitDialog refuses.
    wxWindow* Create(wxWindow* parent);
    // The window; null until Create (or after its host destroyed it).
    wxWindow* GetWindow() const { return m_pWnd.get(); }
    bool IsInitialized() const { return m_bInitialized; }

    // The apply: nothing before OnInitDialog; else the focus goes to the
    // host's Apply button, the page's own leave checks run, the controls
    // are read (a refused value stops the page), then StoreValues, and
    // message 130 once when a write failed.
    virtual void OnOK();
    // Reads the controls into the fields (a sheet's OK, which stores
    // nothing); false when a value is refused. True before OnInitDialog.
    bool TakeControls() { return !m_bInitialized || DoDataExchange(true); }
    // The host's Cancel tells the page first; true lets it close.
    virtual bool OnCancelNotice() { return true; }
    // Failed writes of the last apply.
    unsigned FailedWrites() const { return m_nFailedWrites; }

protected:
    // Fills the controls from the fields (DoDataExchange(false)) and sets
    // the initialised flag; a page sets its dependent controls first and
    // calls this last.
    virtual bool OnInitDialog();
    // Moves the values between the controls and the fields; on save, false
    // when a value is refused (after telling the user).
    virtual bool DoDataExchange(bool save);
    // The checks a control's focus loss would run: the apply runs them
    // itself since GTK may deliver the focus events after the controls
    // were read. False stops the apply.
    virtual bool RunLeaveChecks() { return true; }
    // Stores the fields (Store, StoreIfChanged); default: nothing.
    virtual void StoreValues() {}

    // Counts a setter's answer and returns it.
    bool Store(bool written);
    // Calls set(value) when value differs from current; true when nothing
    // needed writing or the write succeeded.
    template <class T, class Setter>
    bool StoreIfChanged(const T& current, const T& value, Setter set)
    {
        return current == value || Store(set(value));
    }

    // The settings store of the application; null without one.
    static CQxSettings* Settings();
    // The server level the pages hide their controls by.
    static int ServerLevel();

    // A control of the page's window by its number; null when absent.
    wxWindow* Control(uint32_t id) const;
    template <class T> T* Control(uint32_t id) const { return dynamic_cast<T*>(Control(id)); }
    void ShowControl(uint32_t id, bool show) const;
    void EnableControl(uint32_t id, bool enable) const;
    void ShowControls(std::initializer_list<uint32_t> ids, bool show) const;
    void EnableControls(std::initializer_list<uint32_t> ids, bool enable) const;
    // Exchanges: a check box as 0/1, a radio group as the index of the
    // checked button among ids, an edit box as text.
    void ExchangeCheck(bool save, uint32_t id, int& value) const;
    void ExchangeRadio(bool save, std::initializer_list<uint32_t> ids, int& value) const;
    void ExchangeText(bool save, uint32_t id, wxString& value) const;

    bool m_bInitialized = false;
    unsigned m_nFailedWrites = 0;

private:
    void FocusApplyButton() const;

    uint32_t m_TemplateId;
    wxWeakRef<wxWindow> m_pWnd;
};
