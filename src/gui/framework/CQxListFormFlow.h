// CQxListFormFlow: a list pane's one form window (the object's form
// fetched, edited and stored), the steps every list shares: the fetch
// refused while a form of the list is open, the fetched form put into
// its window or the server key given back, and the window's end. The
// pane names its object: the fetch it runs, and what a stored form does
// to its rows. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CCmd_EditSpec;
class CQxListCtrl;

class CQxListFormFlow
{
public:
    // The form editor's results that store nothing.
    static constexpr int kFormCancel = 2, kFormKept = 3, kFormClosed = 4;

    explicit CQxListFormFlow(CQxListCtrl& list);
    ~CQxListFormFlow();
    CQxListFormFlow(const CQxListFormFlow&) = delete;
    CQxListFormFlow& operator=(const CQxListFormFlow&) = delete;

    // True (and the warning naming formType, a string id, shown) while a
    // form of the list is open.
    bool WarnIfOpen(uint32_t formType);
    // Starts the fetch that run sets up on a command replying to the
    // list, keeping the server key, with fetchingText (a string id) in
    // the status bar; false when it did not start.
    bool Fetch(const std::function<bool(CCmd_EditSpec&)>& run, uint32_t fetchingText);
    // The fetched form into its window, kept as the list's open form;
    // false when the fetch failed, a form is already open or the window
    // cannot be made: then failed runs (while the command still holds the
    // key) and the key is given back. The status bar is cleared either
    // way.
    bool Open(std::unique_ptr<CCmd_EditSpec>& command,
              const std::function<void(CCmd_EditSpec&)>& failed);
    // Whether command is the open form's.
    bool IsOpen(const CCmd_EditSpec* command) const;
    static bool StoredNothing(int result)
    {
        return result == kFormCancel || result == kFormKept || result == kFormClosed;
    }
    // The form's end: unless it was kept, the status bar cleared, the key
    // given back (unless keepKey: a follow-up took it) and the window
    // ended; then the list has no form open.
    void Close(int result, bool keepKey = false);
    CCmd_EditSpec* Command() const { return m_pCommand.get(); }

private:
    CQxListCtrl& m_List;
    std::unique_ptr<CCmd_EditSpec> m_pCommand;
};
