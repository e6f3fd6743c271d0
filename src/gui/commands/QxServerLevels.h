// What each server protocol level allows: the lowest level at which a
// server offers the thing named. Compare the level only with these, as
// `QxServerLevel() >= kLevelX` (has it) or `< kLevelX` (lacks it).
// scripts/check-levels.py fails on a comparison with a bare number.
#pragma once

// The one reader of the connected server's level: 0 until a server has
// answered.
int QxServerLevel();

// No server has answered yet.
inline constexpr int kLevelUnknown = 0;
// Servers that answer below this level are too old to work with.
inline constexpr int kLevelSupported = 3;
// A job status filter is sent as an expression ("-e status=...").
inline constexpr int kLevelJobStatusExpression = 3;
// A server of exactly this level reloads the depot tree whole on a
// refresh; it keeps no folders open across it.
inline constexpr int kLevelFullRefreshOnly = 3;

// Servers below this level send no form definitions of their own for
// branches, clients, labels and users: the built-in ones serve.
inline constexpr int kLevelFormDefinitions = 4;
// The depot tree loads folder by folder, is updated in place and lists
// the pending changes after a reload.
inline constexpr int kLevelFolderQueries = 4;
// File queries can be narrowed to the files mapped in the client view.
inline constexpr int kLevelClientViewFiles = 4;
// Job status comes without its marking stars.
inline constexpr int kLevelPlainJobStatus = 4;
// Files sync to "#have" and are forced to "#head".
inline constexpr int kLevelHaveSync = 4;
// Opened files are listed by change, and added or branched files have a
// workspace path.
inline constexpr int kLevelOpenedByChange = 4;

// Folder lists can show deleted folders.
inline constexpr int kLevelDeletedFolders = 5;
// User forms carry the password digest; a new one typed is not asked about.
inline constexpr int kLevelPasswordInForm = 6;
// Job lists can be limited to a count; deleted files can be recovered.
inline constexpr int kLevelJobCount = 6;
inline constexpr int kLevelRecoverDeleted = 6;
// A branch integration can name its sources.
inline constexpr int kLevelBranchWithSources = 7;

// Lists of branches, clients, labels and jobs come tagged.
inline constexpr int kLevelTaggedLists = 8;
// Job lists run newest first; diffs can force text; histories show
// integrations; integrations take deleted files and have no base.
inline constexpr int kLevelJobsReversed = 8;
inline constexpr int kLevelDiffAsText = 8;
inline constexpr int kLevelHistoryIntegrations = 8;
inline constexpr int kLevelIntegrateDeleted = 8;
inline constexpr int kLevelIntegrateBaseless = 8;

// An integration can carry the file type; a file prints into a named
// file of our own (below it, what we read is written here).
inline constexpr int kLevelIntegrateFileType = 10;
inline constexpr int kLevelPrintToFile = 10;
// A fix can give its jobs a status.
inline constexpr int kLevelFixStatus = 10;
// Labels can be listed for files.
inline constexpr int kLevelLabelsOfFiles = 11;
// Changes can be listed by user and by client.
inline constexpr int kLevelChangesByUserOrClient = 12;
// A submit can reopen its files.
inline constexpr int kLevelSubmitReopen = 13;
// An integration can use the have revisions as its base.
inline constexpr int kLevelIntegrateHaveBase = 13;

// Files can be annotated; resolves and annotations take white-space
// options; histories show the file type.
inline constexpr int kLevelAnnotate = 14;
inline constexpr int kLevelWhiteSpaceOptions = 14;
inline constexpr int kLevelHistoryFileTypes = 14;
// Unchanged files can be reverted, with a preview of them first.
inline constexpr int kLevelRevertUnchanged = 14;

// An integration can follow indirect history.
inline constexpr int kLevelIntegrateIndirect = 15;
// Submitted changes come with their times.
inline constexpr int kLevelChangesWithTimes = 16;
// Form definitions number their fields (";seq:").
inline constexpr int kLevelFieldSequence = 16;
// Deleted files in an integration have a mode of their own.
inline constexpr int kLevelIntegrateDeletedModes = 17;

// The login ticket: no stored passwords, no password digests, logout.
inline constexpr int kLevelTicketLogin = 18;
// Integrations and resolves show the base; integrations take the base
// via a delete and a single source; adds can be forced; spec depots
// exist; resolve lists come from file queries.
inline constexpr int kLevelShowBase = 18;
inline constexpr int kLevelIntegrateDeleteBase = 18;
inline constexpr int kLevelIntegrateOneSource = 18;
inline constexpr int kLevelForcedAdd = 18;
inline constexpr int kLevelSpecDepots = 18;
inline constexpr int kLevelResolveByFstat = 18;

// The local digest check: file queries bring the local digest and the
// have revision, so changed files are found without a diff.
inline constexpr int kLevelLocalDigests = 19;
// Opened files are queried with file statistics, which bring the
// workspace path and the other clients' opens.
inline constexpr int kLevelOpenedFstat = 19;
// Change descriptions can be longer than 31 characters.
inline constexpr int kLevelLongDescriptions = 19;

// Only the workspace copies can be reverted; annotations take their
// newer options.
inline constexpr int kLevelVirtualRevert = 20;
inline constexpr int kLevelAnnotateOptions = 20;

// File queries take a maximum; a submit can revert unchanged files; a
// submit checks every file; the pending changes can be filtered by
// client in more ways than one.
inline constexpr int kLevelFstatMaximum = 21;
inline constexpr int kLevelSubmitRevertUnchanged = 21;
inline constexpr int kLevelAllFilesChecked = 21;
inline constexpr int kLevelClientFilterModes = 21;

// Client specs carry the submit options.
inline constexpr int kLevelSubmitOptions = 22;
// A change spec can be updated after it is submitted.
inline constexpr int kLevelChangeUpdate = 23;
// Histories can show every integration, not just the direct ones.
inline constexpr int kLevelAllIntegrations = 24;
// Folders not in the client view are probed for what lies below.
inline constexpr int kLevelFolderProbes = 25;

// File types: "m" and "o" are modifiers of their own (below, "o" is "k").
inline constexpr int kLevelModTimeModifier = 9;
// File types: the "unicode" base type and the "l" modifier.
inline constexpr int kLevelUnicodeType = 11;
// File types: the "utf16" base type and a count after "+S".
inline constexpr int kLevelUtf16Type = 23;
