// The environment and start of the programs the main window starts for
// the user (a terminal, the file manager, tools): each child gets the
// window's connection in its own environment entries; the program's
// own environment is never changed (workers read it while they connect).
#pragma once

#include <string>
#include <vector>

// The entries for a connection: QXPORT, QXCLIENT, QXUSER, and QXPASSWD
// only below security level 2 and when a password is held.
std::vector<std::string> ChildEnvironmentEntries(const std::wstring& port,
                                                 const std::wstring& client,
                                                 const std::wstring& user,
                                                 const std::wstring& password, int securityLevel);
// The entries for the current connection (run values first) and the
// server's security level; empty without an application state.
std::vector<std::string> BuildChildEnvironment();

// The terminal that opens the user's shell ($SHELL); empty (nothing is
// started) when no shell is named or its name is unreasonably long.
std::vector<std::string> CommandPromptArgv(const char* shell);
// The file manager's vector on the client root: explorer is the stored
// command (GetExplorerCommand) the folder is appended to; an empty root
// or "null" stands for the file system's root; a folder holding a blank
// or a character a command line treats specially is quoted.
std::vector<std::string> ExplorerArgv(const std::wstring& explorer, const std::wstring& root);
