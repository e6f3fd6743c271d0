// QxUserForm: what the users pane reads and writes of a user form's
// text: a field's one-line value, and the depot specs dropped on the
// pane added to the form's review list.
#pragma once

#include <string>
#include <vector>

namespace QxUserForm
{
// The value after "\n\n<name>:\t" (or at the text's start) up to the
// line's end; empty when the field is absent.
std::wstring FieldValue(const std::wstring& form, const std::wstring& name);
// The specs of the form's "Reviews:" block, one a line, as written.
std::vector<std::wstring> ReviewLines(const std::wstring& form);
// Appends the additions to the review list: a "Reviews:" block when the
// form has none, else a "#" comment line that sets them apart; an empty
// folder's text becomes its path with "/..."; a spec with a blank is
// quoted; a spec the list already holds is left out, so is a second
// copy of one.
std::wstring AddReviews(const std::wstring& form, const std::vector<std::wstring>& additions);
} // namespace QxUserForm
