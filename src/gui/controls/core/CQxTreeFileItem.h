// CQxTreeFileItem: what the tree's file sort needs of an item's file
// state. The panes' item data implement it over their file-state objects
// (an open file of a changelist); an item whose data does not is sorted
// as a plain label.
#pragma once

#include <string>

class CQxTreeFileItem
{
public:
    virtual ~CQxTreeFileItem() = default;
    // Needs resolving; has been resolved.
    virtual bool IsUnresolved() const = 0;
    virtual bool IsResolved() const = 0;
    // Open action codes of this client and of the other clients; 0 none.
    virtual int GetMyOpenAction() const = 0;
    virtual int GetOtherOpenAction() const = 0;
    // The item text of the pending-changelist pane ("//depot/a/b.c#3 <edit>").
    virtual std::wstring GetFormattedChangeFile(bool showFileType, bool showOpenAction) const = 0;
};
