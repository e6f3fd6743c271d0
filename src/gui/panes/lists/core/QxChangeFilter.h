// The submitted changelists' filter texts: the revision-range suffix the
// range dialog builds, the typed file specifications split into entries
// and a stored recent filter as the filter dialog lists it.
#pragma once

#include <string>
#include <vector>

namespace QxChangeFilter
{
// The range dialog's values. Kinds: from 0 the first revision, 1 the
// have revision, 2 a revision number, 3 a changelist, label, date or
// client value; to 0 the have revision, 1 the head revision, 2 a
// revision number, 3 a value.
struct Range
{
    int fromKind = 0;
    bool fromExclusive = true;
    std::wstring fromRevision;
    std::wstring fromValue;
    int fromValueKind = 0;
    int toKind = 1;
    bool toInclusive = true;
    std::wstring toRevision;
    std::wstring toValue;
    int toValueKind = 0;
};

// Above this level "#>have" and "#<have" leave the have revision out.
constexpr int kExclusiveHaveLevel = 10;

// The suffix appended to each selected path; empty from the first
// revision to the head.
std::wstring BuildRangeSuffix(const Range& range, int serverLevel);

// A typed filter: each "//" from the third character on starts a new
// entry (a double quote right before it belongs to the new one); each
// piece loses its trailing blanks, then its double quotes at both ends;
// empty pieces are left out.
std::vector<std::wstring> SplitTypedFilter(const std::wstring& text);

// A stored recent filter for the combo: trailing blanks removed and each
// tab before "//" turned into a blank.
std::wstring RecentFilterText(const std::wstring& stored);
} // namespace QxChangeFilter
