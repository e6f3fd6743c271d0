/*
 * Fetches a server form on the worker, then carries it through a form sheet and back to the pane
 * that asked. The Run variants only store what to fetch and start the command; BeforeRun does the
 * fetch through a describe sub-command and leaves the form text and its definition in members.
 * CreateSpecDlg hands both to a new sheet, and EndSpecDlg copies the edited text out before it
 * reports the result. The members are thus filled in turn, and each step relies on the one before.
 */
#include "CCmd_EditSpec.h"

#include "CGuiClient.h"
#include "Error.h"
#include "QxAppServices.h"
#include "QxMessages.h"

CCmd_EditSpec::CCmd_EditSpec(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"EditSpec";
    m_ReplyMsg = WM_EDITSPEC_DONE;
    // The form comes as text, its definition beside it.
    m_UseTagged = false;
}

bool CCmd_EditSpec::Run(int type, const std::wstring& name, CQxRowObject row)
{
    m_Type = type;
    m_ObjectName = name;
    m_Row = row;
    return CQxCommand::Run();
}

bool CCmd_EditSpec::RunWithTemplate(int type, const std::wstring& name,
                                    const std::wstring& templateName, CQxRowObject row)
{
    // Stored before Run, because Run starts the command and BeforeRun reads the template name.
    m_TemplateName = templateName;
    return Run(type, name, row);
}

bool CCmd_EditSpec::RunChange(int change, bool submit, bool force, bool option3, bool option4,
                              bool update)
{
    m_Change = m_StoredChange = change;
    m_Submit = submit;
    m_Force = force;
    m_Option3 = option3;
    m_Option4 = option4;
    m_Update = update;
    // Change 0 becomes an empty name, while change 12 is fetched as "12".
    return Run(CCmd_Describe::kChange, change ? std::to_wstring(change) : std::wstring());
}

void CCmd_EditSpec::BeforeRun(bool* done)
{
    *done = true;
    CCmd_Describe describe(m_pClient);
    describe.Init(0, false, false, GetServerKey());
    // A new client from a template is fetched under its own name.
    if (!m_TemplateName.empty() && m_Type == CCmd_Describe::kClient)
        m_pClient->SetClient(m_ObjectName);
    bool ran = describe.Run(m_Type, m_ObjectName, m_TemplateName, m_Force, 0, m_Update);
    Error ignored;
    // Released on the failure path too, before the outcome is looked at. An error from the release
    // itself does not decide whether the fetch succeeded.
    describe.ReleaseClient(ignored);
    if (!ran || describe.GetError())
    {
        m_ErrorText = LoadStringResource(IDS_FORMS_FETCH_FAILED);
        m_FatalError = true;
        return;
    }
    m_FormText = describe.GetDescription();
    m_SpecDef = describe.GetSpecDef();
}

// Rewrites each job line in place: a tab, job001, a tab and "# Fix crash" becomes a tab and
// "job001 - Fix crash" inside one pair of double quotes. The form definition is then changed to
// match. A form without a Jobs field is left as it is.
bool CCmd_EditSpec::QuoteJobsField()
{
    const std::wstring start = L"\n\nJobs:\n";
    size_t begin = m_FormText.find(start);
    if (begin == std::wstring::npos) return true;
    begin += start.size() - 1; // at the line feed before the first job line
    size_t end = m_FormText.find(L"\n\nFiles:\n", begin);
    if (end == std::wstring::npos) end = m_FormText.size();
    // Double quotes in the job text become apostrophes first, since they would otherwise end the
    // quoted word added below.
    for (size_t i = begin; i < end; ++i)
        if (m_FormText[i] == L'"') m_FormText[i] = L'\'';
    size_t at = begin;
    while (at < end)
    {
        size_t line = m_FormText.find(L"\n\t", at);
        if (line == std::wstring::npos || line >= end) break;
        size_t word = line + 2;
        size_t hash = m_FormText.find(L"\t# ", word);
        size_t lineEnd = m_FormText.find(L'\n', word);
        if (lineEnd == std::wstring::npos) lineEnd = m_FormText.size();
        // A line without the tab and "# " mark ends the loop, so it and the lines after it stay
        // unquoted.
        if (hash == std::wstring::npos || hash >= end || hash > lineEnd) break;
        m_FormText.insert(word, 1, L'"');
        // The inserted quote moves everything behind it by one, so all three positions must
        // follow. The replacements below keep the length and need no such correction.
        ++hash, ++lineEnd, ++end;
        size_t ignore = m_FormText.find(L"ignore", word);
        // Only a match before the mark counts; the same word in the job's description is left
        // alone.
        if (ignore != std::wstring::npos && ignore < hash)
        {
            m_FormText.replace(ignore, 6, 6, L' ');
            m_FormText.replace(hash, 3, L"   ");
        }
        else
        {
            m_FormText.replace(hash, 3, L" - ");
        }
        if (lineEnd > m_FormText.size()) lineEnd = m_FormText.size();
        m_FormText.insert(lineEnd, 1, L'"');
        ++end;
        // Steps over the closing quote to the line feed, where the search for the next job line
        // has to begin.
        at = lineEnd + 1;
    }
    size_t jobs = m_SpecDef.find(L";Jobs;");
    size_t files = m_SpecDef.find(L";Files;");
    if (jobs != std::wstring::npos && files != std::wstring::npos)
    {
        // The word count is changed only if it lies between the Jobs and Files entries, so another
        // field's count is not touched. For example, "words:2" becomes "words:1", as each job is
        // now a single quoted word.
        size_t words = m_SpecDef.find(L"words:", jobs);
        if (words != std::wstring::npos && words < files && words + 6 < m_SpecDef.size())
            m_SpecDef[words + 6] = L'1';
    }
    return true;
}

void CCmd_EditSpec::PresetRoot()
{
    m_pSheet->SetClientRoot(m_PresetRoot, m_PresetRootFlag);
}

bool CCmd_EditSpec::CreateSpecDlg(guiplatform::TargetId parent)
{
    m_pSheet = CreateSpecSheet(parent);
    if (!m_pSheet) return false;
    m_pSheet->SetCommand(this);
    m_Parent = parent;
    // Cancel is the result until EndSpecDlg stores another.
    m_Result = kIdCancel;
    bool built = false;
    switch (m_Type)
    {
    case CCmd_Describe::kBranch:
    case CCmd_Describe::kJob:
    case CCmd_Describe::kLabel:
    case CCmd_Describe::kUser:
        built = m_pSheet->SetSpec(m_FormText, m_SpecDef, m_Type, m_Submit);
        break;
    case CCmd_Describe::kClient:
        PresetRoot();
        built = m_pSheet->SetSpec(m_FormText, m_SpecDef, m_Type, m_Submit);
        break;
    case CCmd_Describe::kChange:
        built = m_pSheet->SetSpec(m_FormText, m_SpecDef, m_Type, m_Submit);
        // The options are set only on a sheet that accepted the form.
        if (built)
            m_pSheet->SetChangeOptions(m_Change != 0, m_Submit, m_Option3, true, m_Option4, false);
        break;
    default:
        break;
    }
    // An unknown type leaves built false and ends here as well; the sheet is discarded and the
    // pointer cleared, so EndSpecDlg would do nothing.
    if (!built || !m_pSheet->CreateModeless(parent))
    {
        m_pSheet->Discard();
        m_pSheet = nullptr;
        return false;
    }
    return true;
}

void CCmd_EditSpec::EndSpecDlg(int result)
{
    if (!m_pSheet) return;
    m_Result = result;
    switch (m_Type)
    {
    case CCmd_Describe::kChange:
        if (result == kIdOk || result == kIdYes)
        {
            m_EditedText = m_pSheet->GetSpecText();
            m_EditedDescription = m_pSheet->GetChangeDescription();
            m_Saved = m_pSheet->GetSaved(); // a submit reports itself so
        }
        break;
    case CCmd_Describe::kClient:
        // Handed over again because the preset root is a public member that may have changed since
        // the sheet was created. This comes before the text is read and the row updated.
        PresetRoot();
        [[fallthrough]];
    case CCmd_Describe::kBranch:
    case CCmd_Describe::kJob:
    case CCmd_Describe::kLabel:
    case CCmd_Describe::kUser:
        if (result == kIdOk)
        {
            m_EditedText = m_pSheet->GetSpecText();
            m_pSheet->UpdateObject(m_Row);
            m_Saved = m_pSheet->GetSaved();
        }
        break;
    default:
        // Other types just close the dialog; the pane gets no message.
        m_pSheet->EndDialog(result);
        return;
    }
    // Sent for a cancel too, with the edited text still empty and the saved flag false.
    if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current())
        bus->Post(m_Parent, WM_SPEC_EDIT_DONE, reinterpret_cast<uintptr_t>(this), result);
    m_pSheet->DestroyControls();
}
