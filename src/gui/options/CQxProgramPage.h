// CQxProgramPage: the base of the two program pages, the diff program's
// and the merge program's. Each offers a program of the user's choice
// with its arguments, or a built-in choice, and the page's associations
// (which their dialog stores at once). The base holds what the two share,
// through the table of controls and texts each page passes in: the
// console and argument-check enabling, the check that the arguments name
// every file (on leaving the edit and at the apply, none after the
// dialog's Cancel), the browse for the program and the hidden maker's
// tool choice when that tool was not found at start.
#pragma once

#include "CQxAssocList.h"
#include "CQxOptionsPage.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>

class CQxSettingText;

class CQxProgramPage : public CQxOptionsPage
{
public:
    // A stored value and its setter.
    struct IntSetting
    {
        std::atomic<int> CQxSettings::*value;
        bool (CQxSettings::*set)(int);
    };
    struct TextSetting
    {
        CQxSettingText CQxSettings::*value;
        bool (CQxSettings::*set)(const std::wstring&);
    };
    // What each page passes in.
    struct Ids
    {
        uint32_t templateId;
        CQxAssocList::Kind assocKind;
        uint32_t assocList;
        // The choice shown only where the maker's merge tool was found.
        uint32_t makerToolChoice;
        // The program choices (own program first) and white-space options.
        const std::initializer_list<uint32_t>& choices;
        const std::initializer_list<uint32_t>& whiteSpace;
        uint32_t app, browse, console, close, argCheck, args, tabWidth;
        // The arguments name the files %1 to %<files>.
        int files;
        // The message when they do not; the browse dialog's title.
        uint32_t argsIncomplete, browseTitle;
        // The settings behind the program, console, close, argument-check
        // and arguments controls.
        TextSetting appSetting;
        IntSetting consoleSetting, closeSetting, argCheckSetting;
        TextSetting argsSetting;
    };

    explicit CQxProgramPage(const Ids& ids);

    // Whether args names each of %1 to %<files>.
    static bool NamesFiles(const wxString& args, int files);
    // The preferences dialog's Cancel: no argument check from then on.
    bool NotifyCancel();
    bool OnCancelNotice() override { return NotifyCancel(); }
    void OnOK() override;

    CQxAssocList& Associations() { return m_Assoc; }

protected:
    static constexpr int kOwnProgram = 0;

    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool RunLeaveChecks() override;

    // The page's own settings into the fields, once the maker's tool is
    // known.
    virtual void LoadValues(CQxSettings& s) = 0;
    // The page's own check boxes.
    virtual void ExchangeOwnChecks(bool save) = 0;
    // Enables the controls the chosen program uses.
    virtual void OnProgramChoice() = 0;
    void OnConsole();
    void OnArgsCheck();
    // Stores the program, its console options, the argument check and
    // complete arguments; incomplete ones go back to the stored.
    void StoreProgramValues(CQxSettings& s);

    const Ids& m_Ids;
    bool m_bMergeToolFound = false;
    // 0 own program; 1 and 2 the page's built-in choices.
    int m_Internal = 1;
    int m_TabWidth = 0, m_WhtSp = 0;
    int m_bConsole = 0, m_bClose = 0, m_bArgChk = 0;
    wxString m_App, m_Args;

private:
    void OnKillfocusArgs();
    void OnBrowse();
    // The page's message when the typed arguments are incomplete; true
    // when not.
    bool CheckArgs();

    CQxAssocList m_Assoc;
    bool m_bCancelling = false;
    bool m_bApplying = false;
    // The text the check last refused since the edit took the focus.
    wxString m_Reported;
};
