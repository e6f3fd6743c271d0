// QxLabelForm: the depot selection written into a label form's view.
#pragma once

#include <string>
#include <vector>

namespace QxLabelForm
{
// The form with specs appended to its "View:" block, one a tab-led
// line: a form with a view gets the marker line "\t@" first (the form
// editor shows no "@" entry and sets the lines after it apart), one
// without gets the block. An empty folder's text becomes its path with
// "/..."; a spec with a blank is quoted.
std::wstring AddViewLines(const std::wstring& form, const std::vector<std::wstring>& specs);
} // namespace QxLabelForm
