// What the preference pages share beyond their base: reading a number
// typed into an edit against its range, and the fetch-count rule of the
// changelists, jobs and history pages.
#pragma once

#include <cstdint>

class wxWindow;

// The edit's text (blanks trimmed) as a whole number from low to high.
// Otherwise the user is told (not a number, or outside the range), the
// edit takes the focus and the result is false.
bool QxReadNumber(wxWindow* page, uint32_t editId, int low, int high, int& value);

// With the radio for a given number chosen a count of 0 is stored as 1
// (also when 0 is stored); otherwise the count is stored when it changed.
// True when write must be stored.
bool QxFetchCountToStore(bool fetchAll, int stored, int count, int& write);

// Whether the merge tool of the server's maker is on the search path (the
// program page's built-in choices depend on it).
bool QxMergeToolFound();
