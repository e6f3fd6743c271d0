// CQxPasteText: what a paste into the panes makes of the clipboard: the
// path cut out of free text, what the panes are to do with it, the first
// file of a text/uri-list and the paths of a project-item block. No
// wxWidgets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CQxPasteText
{
public:
    enum Action
    {
        kNothing,
        kLocate,    // the depot pane finds the files the spec matches
        kExpand,    // the depot pane expands to the path and selects it
        kSelectRow, // the active list pane selects the row of that name
    };
    enum ActivePane
    {
        kDepotPane,
        kPendingPane,
        kOtherPane, // any other pane view
        kNoPane,    // the status pane or no pane view
    };
    struct Decision
    {
        Action action = kNothing;
        std::wstring path;
    };

    // Contains "?", "*" or "...".
    static bool IsWildcardPath(const std::wstring& path);
    // Cut before a revision, trimmed; from free text the first depot path
    // (up to the next "//") or the first drive path (up to one character
    // before the next ":\").
    static std::wstring CutPastedPath(const std::wstring& text);
    // Clipboard text to an action.
    static Decision DecideText(const std::wstring& text, ActivePane active);
    // A file name (copied in a file manager) to an action: an absolute
    // local path without wildcards is expanded to, anything else located.
    static Decision DecideFileName(const std::wstring& name);
    // The first local file of a text/uri-list ("file:" URIs, percent
    // escapes decoded; comments and other schemes skipped); empty when
    // none.
    static std::wstring FirstFileOfUriList(const std::string& uriList);
    // Every local file of a text/uri-list, in order; refused (when given)
    // counts the other entries: another host, another scheme, a name that
    // is no URI, a bad escape.
    static std::vector<std::wstring> FilesOfUriList(const std::string& uriList,
                                                    int* refused = nullptr);

    // The paths of a project-item block: a 32-bit little-endian offset of
    // the first item, then zero-terminated UTF-16 items up to an empty
    // one, each "project|project file|path". Items are taken up to the
    // first one lacking a token. A block whose offset lies outside it, or
    // whose items do not end inside it, gives nothing.
    static std::vector<std::wstring> ParseProjectItems(const std::vector<uint8_t>& block);
    // A local absolute path: a drive path ("C:\...") or one starting with
    // a single "/".
    static bool IsLocalAbsolute(const std::wstring& path);
};
