/*
 * Helpers the preference pages call while they check and store what the user typed; none keeps
 * state between calls. Two of them answer twice: the result says whether the caller may go on or
 * has to write, and a reference carries the value. The third is a plain query.
 */
#include "QxPageValues.h"

#include "CQxLauncher.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/textctrl.h>

#include <cerrno>
#include <cstdlib>

using namespace guiplatform;

bool QxReadNumber(wxWindow* page, uint32_t editId, int low, int high, int& value)
{
    auto* edit =
        page ? dynamic_cast<wxTextCtrl*>(page->FindWindow(CommandIds::ToWx(editId))) : nullptr;
    // A page without this edit counts as success, and value keeps what the caller put in it.
    if (!edit) return true;
    wxString text = edit->GetValue();
    text.Trim().Trim(false);
    const std::string narrow = text.ToStdString();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long long number = narrow.empty() ? 0 : std::strtoll(narrow.c_str(), &end, 10);
    wxString message;
    if (narrow.empty() || !end || *end != '\0' || errno == ERANGE)
        message = LoadStringResource(IDS_PREF_NOT_A_NUMBER);
    else if (number < low || number > high)
        message = FormatStringResource(IDS_PREF_OUT_OF_RANGE,
                                       {wxString::Format("%d", low), wxString::Format("%d", high)});
    if (!message.empty())
    {
        ShowAppMessageBox(page, message, MB_OK | MB_ICONEXCLAMATION);
        edit->SetFocus();
        edit->SelectAll();
        return false;
    }
    // The range test ran on the long long, so 4294967297 was refused there and is not narrowed to
    // 1 here.
    value = int(number);
    return true;
}

bool QxFetchCountToStore(bool fetchAll, int stored, int count, int& write)
{
    // Stored 0 with count 0 gives write 1 and true; stored 50 with count 50 gives false.
    if (!fetchAll && count == 0)
    {
        write = 1;
        return true;
    }
    write = count;
    return count != stored;
}

bool QxMergeToolFound()
{
    // What the application found at its start; without it (a page made
    // alone), the same search.
    if (CQxLauncher* launcher = GetLauncher()) return launcher->MergeToolFound();
    return CQxLauncher::FoundOnPath(CQxLauncher::kMergeToolProgram);
}
