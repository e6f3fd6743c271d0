// CommandIds: the program's own command and control numbers against
// wxWidgets ids. The given numbers stay the logical ids everywhere
// (logic, tests, settings, XRC names); only the wx boundary translates,
// since wx takes ids up to 0x7FFF and keeps 4999-5999 for its stock ids.
//
//   the framework's own (1-9, OK/Cancel/...; 57344-57999 where wx has
//   a stock id: new, open, copy, paste, about, exit, ...) -> stock ids
//   10-4998 and 6000-19999                       -> the same number
//   4999-5999       -> 30000 + (n - 4999)
//   32768-33300     -> 20000 + (n - 32768)  (menu commands)
//   50000-50099     -> 21000 + (n - 50000)
//   58000-58099     -> 22000 + (n - 58000)  (tools menu)
//   59000-59299     -> 23000 + (n - 59000)  (bookmarks, favorites)
//   57344-57999     -> 24000 + (n - 57344)  (other framework commands)
//   59392-59647     -> 25000 + (n - 59392)  (framework control bars)
// Every other number has no wx id (wxID_NONE), and wx ids outside these
// images (wx's own generated ids) have no logical number (0).
#pragma once

#include <cstdint>

namespace guiplatform
{
namespace CommandIds
{
int ToWx(uint32_t logical);
uint32_t FromWx(int wxId);
} // namespace CommandIds
} // namespace guiplatform
