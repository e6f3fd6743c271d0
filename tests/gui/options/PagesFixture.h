// A preferences page shown in its dialog (modeless) as the user sees it,
// driven through its controls' events; values read back from the settings
// file.
#pragma once

#include "COptionsTreeDlg.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "OptionsFixture.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <string>

// Shows a single preferences page at a time in a modeless dialog, sets its controls, raises the
// events a user would cause, then applies and reads back what was stored. Open has to come first,
// because it sets dialog and page_, and the lookups of controls start from page_. Messages land in
// the inherited boxes, which Apply empties beforehand, so a test sees those of its latest apply.
// Stored reads through a settings object of its own rather than the one behind S().
class PagesFixture : public OptionsFixture
{
protected:
    void TearDown() override
    {
        // wxWidgets puts off deleting a destroyed top-level window until idle time, so the idle
        // pump has to run before the base class takes down its state.
        if (dialog) dialog->Destroy();
        dialog = nullptr;
        PumpIdle();
        OptionsFixture::TearDown();
    }
    CQxSettings& S() { return state->m_Settings; }
    wxWindow* Open(uint32_t item)
    {
        if (dialog) dialog->Destroy();
        dialog = new COptionsTreeDlg();
        EXPECT_TRUE(dialog->Create());
        dialog->Show();
        EXPECT_TRUE(dialog->SelectItem(item));
        CQxOptionsPage* page = dialog->GetPage(item);
        // The expectations here don't stop the test, since a fatal assertion can't be used in a
        // function that returns a value. A missing page therefore comes back as null, and the
        // caller must check it.
        page_ = page ? page->GetWindow() : nullptr;
        EXPECT_TRUE(page_ && page_->IsShownOnScreen());
        PumpIdle();
        return page_;
    }
    void Apply()
    {
        boxes.clear();
        dialog->OnApply();
    }
    // The stored text of a value ("-" when absent), as the file holds it.
    std::string Stored(const std::string& name, const std::string& section = "Options")
    {
        CQxSettings fresh;
        fresh.Profile().SetRegistryKey("Tessaryn");
        std::wstring out;
        if (fresh.Profile().GetProfileString(section, name, out) != 0) return "-";
        return wxString(out).ToStdString();
    }
    template <class T> T* Find(uint32_t id)
    {
        // The result is null both when the page has no such control and when the control is of
        // another class.
        return dynamic_cast<T*>(page_->FindWindow(guiplatform::CommandIds::ToWx(id)));
    }
    wxWindow* Win(uint32_t id) { return page_->FindWindow(guiplatform::CommandIds::ToWx(id)); }
    void Check(uint32_t id, bool on)
    {
        auto* box = Find<wxCheckBox>(id);
        ASSERT_NE(box, nullptr) << id;
        box->SetValue(on);
        // SetValue changes the box without sending an event, so the page's handler runs only
        // because the event is sent by hand.
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on);
        box->GetEventHandler()->ProcessEvent(event);
    }
    void Choose(uint32_t id)
    {
        auto* radio = Find<wxRadioButton>(id);
        ASSERT_NE(radio, nullptr) << id;
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        radio->GetEventHandler()->ProcessEvent(event);
    }
    void Type(uint32_t id, const wxString& text)
    {
        wxWindow* w = Win(id);
        ASSERT_NE(w, nullptr) << id;
        if (auto* combo = dynamic_cast<wxComboBox*>(w))
        {
            // Clearing the selection first leaves the text as typed rather than picked.
            // ChangeValue sends no text event, so handlers for typing do not run.
            combo->SetSelection(wxNOT_FOUND);
            combo->ChangeValue(text);
        }
        else if (auto* edit = dynamic_cast<wxTextCtrl*>(w))
            edit->ChangeValue(text);
    }
    // A combo's item chosen as the user picks it.
    void Pick(uint32_t id, const wxString& text)
    {
        auto* combo = Find<wxComboBox>(id);
        ASSERT_NE(combo, nullptr) << id;
        const int at = combo->FindString(text);
        ASSERT_NE(at, wxNOT_FOUND) << text;
        combo->SetSelection(at);
        wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
        event.SetEventObject(combo);
        event.SetInt(at);
        combo->GetEventHandler()->ProcessEvent(event);
    }
    // The focus leaves a control as the toolkit tells it.
    void LeaveFocus(uint32_t id)
    {
        wxWindow* w = Win(id);
        ASSERT_NE(w, nullptr) << id;
        // The event is sent directly, without moving the real focus. Pending events are then run,
        // so work that a handler queued is done before the test goes on.
        wxFocusEvent event(wxEVT_KILL_FOCUS, w->GetId());
        event.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(event);
        PumpPending();
    }
    bool Radio(uint32_t id) { return Find<wxRadioButton>(id)->GetValue(); }
    bool Enabled(uint32_t id) { return Win(id)->IsEnabled(); }
    wxString Text(uint32_t id)
    {
        if (auto* combo = Find<wxComboBox>(id)) return combo->GetValue();
        return Find<wxTextCtrl>(id)->GetValue();
    }
    int Count(const wxString& text) const
    {
        int n = 0;
        for (const Box& b : boxes)
            n += b.text == text;
        return n;
    }

    COptionsTreeDlg* dialog = nullptr;
    wxWindow* page_ = nullptr;
};
