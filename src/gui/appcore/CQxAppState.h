// CQxAppState: the part of the application object that the command
// layer reads and writes: the settings store, the server state, the
// start-up fields it consults and the results some commands leave for
// the panes. The window program's application object owns one and
// installs it with SetAppState before the first command; tests install
// their own. No wxWidgets here, so the command layer runs headless.
//
// Threads: workers read and write it while the user-interface thread
// does too. Integers are atomic; texts are copied in and out under a
// lock. Set the host, the version text and the start-up fields before
// the first command runs.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "CQxSettings.h"
#include "CQxTempCopies.h"
#include "CServerState.h"
#include "MessageBus.h"

class CQxAppHost;

class CQxAppState
{
public:
    CQxAppState() = default;
    CQxAppState(const CQxAppState&) = delete;
    CQxAppState& operator=(const CQxAppState&) = delete;

    CQxSettings m_Settings;
    CServerState m_ServerState;
    // The temporary revision copies this instance made (the close
    // deletes them).
    CQxTempCopies m_TempCopies;

    // Null until the program installs one: no strings, no dialogs.
    void SetHost(CQxAppHost* host) { m_pHost.store(host, std::memory_order_release); }
    CQxAppHost* GetHost() const { return m_pHost.load(std::memory_order_acquire); }

    // The main window's reply target; 0 while there is none.
    void SetMainWindow(guiplatform::TargetId id) { m_MainWnd.store(id, std::memory_order_release); }
    guiplatform::TargetId GetMainWindow() const
    {
        return m_MainWnd.load(std::memory_order_acquire);
    }
    // A main window that is registered with the process's bus.
    bool HasMainWindow() const;

    // The version text every connection sends.
    void SetVersionText(const std::string& text);
    std::string GetVersionText() const;

    // Command-line switch "-(": a server error that no command handles
    // closes the program.
    std::atomic<bool> m_bExitOnError{false};

    // Written by the depots command after each run: the client's line
    // ends are LF only; the client view has overlay mappings.
    std::atomic<int> m_bUnixLineEnds{0};
    std::atomic<int> m_bOverlayMappings{0};
    // What the client form's SubmitOptions say (ParseSubmitOptions).
    std::atomic<int> m_SubmitOptions{0};
    // Revision counts of the file-history command.
    std::atomic<int> m_HistoryRequestedRevs{0};
    std::atomic<int> m_HistoryExtraRevs{0};

    // The idle pass while the idle handlers (the command update handlers)
    // run: it grows by 2 with each pass; 0 outside them. Answers the
    // windows cache for one pass are stamped with it.
    std::atomic<uint32_t> m_IdlePass{0};
    // Set by a caller that wants the opened file a locate reaches shown
    // in the pending pane; the depot tree clears it when it uses it.
    std::atomic<bool> m_bShowInPending{false};

    // Not empty in the diff start-up mode.
    void SetDiffPath(const std::wstring& path);
    std::wstring GetDiffPath() const;

    // The client root, normalised: a root of several lines becomes the
    // root the server reports (through the query below) or, failing that,
    // its first line; '/' and '\' are kept as given (local paths are
    // POSIX); surrounding double quotes and trailing separators are
    // trimmed; an empty root becomes the separator alone. False for a
    // root of one character.
    bool SetClientRoot(const std::wstring& root);
    std::wstring GetClientRoot() const;
    // Installed by the command layer: the client root the server
    // reports, empty when it cannot be had.
    void SetServerRootQuery(std::function<std::wstring()> query);

    // m_SubmitOptions: 2 "revert", else 3 "leave", else 1 "submit", else
    // 0; plus 4 with "reopen" when one was found. Answers whether one was.
    bool ParseSubmitOptions(const std::wstring& value);

    // The lock operations of the server state, followed by a cursor
    // refresh.
    bool GetServerLock(int& key);
    void ReleaseServerLock(int& key);

private:
    std::atomic<CQxAppHost*> m_pHost{nullptr};
    std::atomic<guiplatform::TargetId> m_MainWnd{0};

    mutable std::mutex m_TextLock;
    std::string m_VersionText;
    std::wstring m_DiffPath;
    std::wstring m_ClientRoot;
    std::function<std::wstring()> m_ServerRootQuery;
};

// The installed application state; null before SetAppState.
CQxAppState* GetAppState();
void SetAppState(CQxAppState* state);
