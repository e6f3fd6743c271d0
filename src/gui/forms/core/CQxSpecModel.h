// CQxSpecModel: one server form as the form page edits it, without any
// window: the form text and definition as fetched, their rewrites (the
// built-in definitions of old servers, the sequence order, the option
// groups), the field store they are read into, and the composition of
// the text to send from what the page's controls hold, with every
// cleaning and check. Questions and field errors go through the view
// the page hands it; status lines go to the status pane.
// User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "CSpecData.h"
#include "IQxSpecFormView.h"
#include "SpecDef.h"

class CQxSpecModel
{
public:
    static const wchar_t* const kMaskedPassword;
    // The word the clients pane puts before the view lines it added.
    static constexpr const wchar_t* kViewMarker = L"@";
    // The form's view holds that marker.
    bool HasViewMarker() const;

    CQxSpecModel();
    ~CQxSpecModel();
    CQxSpecModel(const CQxSpecModel&) = delete;
    CQxSpecModel& operator=(const CQxSpecModel&) = delete;

    // Where the model asks its questions; must outlive the model's calls.
    void SetView(IQxSpecFormView* view) { m_pView = view; }

    // What the edit command tells the form: a new object (its name is
    // checked against the list pane), and the question about changed
    // client roots left out.
    bool m_bNewObject = false;
    bool m_bNoRootQuestion = false;

    // Takes the form and its definition and reads them; false when the
    // form cannot be read (a status-pane warning says why).
    // formType: the edit command's form kinds (CCmd_Describe::kClient, ...).
    bool SetSpec(const std::wstring& text, const std::wstring& definition, int formType,
                 bool maySubmit);

    // The text a field's control shows when the form opens: the value,
    // for a select the chosen value when its list holds it, for lists
    // their lines joined with CR LF, a text with CR LF line ends.
    std::wstring DisplayText(int field) const;
    // The View's display text as the form was read.
    const std::wstring& ShownView() const { return m_ShownView; }
    // The page may show another password than the fetched one (the
    // connection's); what it showed tells whether the user typed a new one.
    void SetShownPassword(const std::wstring& shown) { m_ShownPassword = shown; }

    // Reads every control back through the view, checks and cleans each
    // value and composes the text to send. False, with nothing lost and
    // nothing to send, when a check fails or the user answered No.
    bool ComposeSpecText();
    // Empty when valid, else the refusal.
    static std::wstring ValidateValue(const std::wstring& tag, const std::wstring& value, int type,
                                      int words, bool required);

    int FormType() const { return m_FormType; }
    CSpecData& Store() { return *m_pData; }
    const CSpecData& Store() const { return *m_pData; }
    const std::wstring& GetFormText() const { return m_FormText; }
    const std::wstring& GetDefinition() const { return m_Definition; }
    const std::wstring& GetCommentHeader() const { return m_CommentHeader; }
    // The composed form, what the page sends.
    const std::wstring& GetSpecText() const { return m_ComposedText; }
    // The composed form with its Password line masked: for every copy
    // that is not sent.
    std::wstring MaskedSpecText() const;
    bool HasOptionLine() const { return m_bOptionLine; }

    // What a composition leaves for the page and the edit command.
    const std::wstring& GetChangeDescription() const { return m_ChangeDescription; }
    const std::wstring& GetNewPassword() const { return m_NewPassword; }
    // Whether the user wants the new password kept as the default; only
    // when PasswordAsked says they were asked.
    bool PasswordAsked() const { return m_bPasswordAsked; }
    bool KeepPasswordAsDefault() const { return m_bKeepPassword; }
    const std::wstring& GetNewJobTag() const { return m_NewJobTag; }
    bool m_bItemsDropped = false;
    bool m_bViewChanged = false;
    // The stored value of a field by tag, empty when none: what the list
    // pane's row takes after a store.
    std::wstring StoredValue(const std::wstring& tag) const;

private:
    bool ParseSpec();
    bool Compose();
    bool FieldError(const std::wstring& text, int field);
    std::wstring ListText(int field) const;
    // A select's value list as its definition gives it.
    std::wstring SelectList(int field) const;

    IQxSpecFormView* m_pView = nullptr;
    int m_FormType = 0;
    bool m_bMaySubmit = false;
    std::wstring m_FormText;
    std::wstring m_Definition;
    std::wstring m_UnexpandedDefinition;
    std::wstring m_CommentHeader;
    std::wstring m_ComposedText;
    bool m_bOptionLine = false;
    std::unique_ptr<CSpecData> m_pData;
    std::unique_ptr<SpecDef> m_pDef;

    std::wstring m_FetchedPassword;
    std::wstring m_ShownPassword;
    std::wstring m_NewPassword;
    bool m_bPasswordAsked = false;
    bool m_bKeepPassword = false;
    std::wstring m_ShownRoots;
    std::wstring m_ShownView;
    std::wstring m_ChangeDescription;
    std::wstring m_NewJobTag;
};
