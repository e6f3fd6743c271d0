// CJobDescribe: the describe-job box (template 324): a job name (edit
// 1338) and whether a bare number becomes the program's job name (check
// box 1381, from "ConvertJobNbr"). OK trims the name, takes leading
// zeros off with the box ticked, and turns a number into message 330's
// name; the caller stores a changed box.
#pragma once

#include <wx/dialog.h>

#include <string>

class CJobDescribe : public wxDialog
{
public:
    // name: the last name typed; convert: the stored setting.
    CJobDescribe(wxWindow* parent, const std::wstring& name, bool convert);

    // wxID_OK or wxID_CANCEL; wxID_CANCEL when the template is missing.
    int ShowModal() override;
    // After OK.
    wxString GetName() const { return m_JobName; }
    bool GetConvert() const { return m_ConvertNumber; }
    // The name OK makes of a typed text.
    static wxString ConvertedName(const wxString& typed, bool convert);

private:
    void OnOk(wxCommandEvent& event);

    wxWindow* m_pParent;
    wxString m_JobName;
    bool m_ConvertNumber;
};
