// CQxAppHost: what the command layer needs of the window program beyond
// posted messages. The program installs one in CQxAppState; tests
// install one that answers by script.
//
// Threads: LoadStringResource and RefreshCursor may be called from any
// thread. AskPassword and ShowMessage run on the user-interface thread
// (workers reach them through MessageBus::RunOnUiThreadAndWait).
// UpdateCaption is called where a command is deleted: normally the
// user-interface thread, but a worker whose reply found no target
// deletes its command itself, so it must be safe from any thread.
#pragma once

#include <string>

class CQxAppHost
{
public:
    virtual ~CQxAppHost() = default;

    // The string-table text of the language module; empty for an unknown id.
    virtual std::wstring LoadStringResource(int id) = 0;

    // The password dialog, modal over the main window. False when the
    // user cancelled; otherwise the entered text and whether the keep
    // box was ticked.
    virtual bool AskPassword(std::wstring& password, bool& keep) = 0;

    enum Icon
    {
        kIconInformation,
        kIconWarning,
        kIconStop,
    };
    virtual void ShowMessage(const std::wstring& text, Icon icon) = 0;
    // A question with Yes and No; true for Yes. Without a program to
    // ask, the answer is No.
    virtual bool AskYesNo(const std::wstring& text)
    {
        (void)text;
        return false;
    }

    // Rebuilds the main window's title; with addToRecent the connection
    // in effect also joins the recent-connection list.
    virtual void UpdateCaption(bool addToRecent) = 0;

    // Puts the mouse cursor where it is, so that its shape follows a
    // change of the busy state.
    virtual void RefreshCursor() = 0;
};
