/*
 * Moves one tools-menu slot between the settings store and an entry, one value at a time. Neither
 * direction checks the slot number or the entry's content, so both are the caller's to get right.
 * A new value has to be added to both functions, or it is lost when a slot is read and written
 * back.
 */
#include "QxToolSlots.h"

#include "CQxSettings.h"

CQxToolsFile::Entry ReadToolEntry(const CQxSettings& s, int slot)
{
    CQxToolsFile::Entry e;
    e.name = s.GetToolMenuName(slot);
    e.command = s.GetToolCommand(slot);
    e.arguments = s.GetToolArguments(slot);
    e.folder = s.GetToolInitialDirectory(slot);
    e.promptText = s.GetToolPromptText(slot);
    e.isConsole = s.GetToolIsConsole(slot);
    e.isPrompt = s.GetToolIsPrompt(slot);
    e.isCloseOnExit = s.GetToolIsCloseOnExit(slot);
    e.isSubMenu = s.GetToolIsSubMenu(slot);
    e.isShowBrowse = s.GetToolIsShowBrowse(slot);
    e.onContext = s.GetToolOnContext(slot);
    e.isRefresh = s.GetToolIsRefresh(slot);
    e.isOutput2Status = s.GetToolIsOutput2Status(slot);
    return e;
}

// A setter that returns false adds 1, so two refusals give 2 and 0 means complete success. Values
// stored before or after a refusal stay stored; nothing is rolled back.
int WriteToolEntry(CQxSettings& s, int slot, const CQxToolsFile::Entry& e)
{
    int failed = 0;
    failed += !s.SetToolMenuName(slot, e.name);
    failed += !s.SetToolCommand(slot, e.command);
    failed += !s.SetToolArguments(slot, e.arguments);
    failed += !s.SetToolInitialDirectory(slot, e.folder);
    failed += !s.SetToolPromptText(slot, e.promptText);
    failed += !s.SetToolIsConsole(slot, e.isConsole);
    failed += !s.SetToolIsPrompt(slot, e.isPrompt);
    failed += !s.SetToolIsOutput2Status(slot, e.isOutput2Status);
    failed += !s.SetToolIsCloseOnExit(slot, e.isCloseOnExit);
    failed += !s.SetToolIsShowBrowse(slot, e.isShowBrowse);
    failed += !s.SetToolIsRefresh(slot, e.isRefresh);
    failed += !s.SetToolOnContext(slot, e.onContext);
    failed += !s.SetToolIsSubMenu(slot, e.isSubMenu);
    return failed;
}
