#pragma once
// The status choice a job specification offers, read once for the job
// list and the fix removal alike.
#include <string>
#include <vector>

// The values of the field of code 102 from the specification's "Values:"
// block (or a "Values-<name>" one), and, when preset is given, that
// field's preset (empty without one). False when the specification gives
// no values; values is left empty then.
bool ReadJobStatusChoice(const std::wstring& spec, std::vector<std::wstring>& values,
                         std::wstring* preset = nullptr);
