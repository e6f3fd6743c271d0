// IQxSpecFormView: what the form model asks of the page that shows it:
// the text each field's control holds, the rows of the Jobs and Files
// check lists, the names the list pane already holds, and the user's
// answers. The page implements it over its controls; tests answer it.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

class IQxSpecFormView
{
public:
    struct CheckRow
    {
        std::wstring text;
        bool checked = false;
    };
    enum Icon
    {
        kIconInformation,
        kIconQuestion,
        kIconWarning,
        kIconError,
    };

    virtual ~IQxSpecFormView() = default;

    // Whether the field of the form store has a control, and its text.
    virtual bool HasControl(int field, const std::wstring& tag) = 0;
    virtual std::wstring GetControlText(int field, const std::wstring& tag) = 0;
    // The rows of the field's check list; false when the page has none.
    virtual bool GetCheckRows(int field, const std::wstring& tag, std::vector<CheckRow>& rows) = 0;
    // Whether the asking list pane holds the name: in its first column,
    // or with names set, in its list of names (the clients pane).
    virtual bool NameInList(const std::wstring& name, bool names) = 0;

    // A field error: shown in a message box, the focus then on the field.
    virtual void ShowFieldError(const std::wstring& text, int field) = 0;
    virtual void ShowMessage(const std::wstring& text, Icon icon) = 0;
    // Yes or No; true for Yes.
    virtual bool AskYesNo(const std::wstring& text, Icon icon, bool defaultNo) = 0;
};
