// WorkspaceGuard: where the server may make the client touch files.
// Every path a service receives must resolve, through every symbolic
// link and ".." on the way, to a place under one of the workspace roots
// (or the temporary folder, for the copies of diffs, matches and
// merges); a server that names anything else is refused.
#pragma once

#include <functional>

#include "StrBuf.h"

class WorkspaceGuard
{
public:
    // The real absolute form of a path: each existing component is
    // looked up on disk, a link is replaced by what it points to (at
    // most 40 of them), ".." climbs from the real parent, and the
    // components that do not exist yet are appended as they are. A
    // relative path starts at base. With followFinal 0 a link in the
    // last place is kept as it is (an operation on the link itself).
    // 0 when there are too many links.
    static int Resolve(const StrPtr& path, const StrPtr& base, int followFinal, StrBuf& out);
    // Both forms in one walk: itself with a link in the last place kept,
    // followed through it; 0 when there are too many links.
    static int ResolveBoth(const StrPtr& path, const StrPtr& base, StrBuf& itself,
                           StrBuf& followed);

    // The absolute form of a path without "." and ".." (no disk access).
    static void Normalize(const StrPtr& path, const StrPtr& base, StrBuf& out);

    // Calls visit with each of the ';'-separated roots, resolved the same
    // way, until it returns true; whether one did.
    static bool AnyRoot(const StrPtr& roots, const StrPtr& base,
                        const std::function<bool(const StrBuf& root)>& visit);

    // 1 when the resolved path is one of the ';'-separated roots (each
    // resolved the same way) or lies under one.
    static int IsUnder(const StrPtr& resolved, const StrPtr& roots, const StrPtr& base);

    // Opens the folder real (absolute and free of links, as Resolve gives
    // it) from the root of roots it lies under, never through a link:
    // openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel
    // has it, else openat with O_NOFOLLOW | O_DIRECTORY per component.
    // With create the missing folders are made on the way. An O_PATH
    // descriptor, or -1 with errno set (EXDEV: under no root; ELOOP or
    // ENOTDIR: a link or a file in the way).
    static int OpenFolder(const StrPtr& real, const StrPtr& roots, const StrPtr& base, int create);
    // The same beneath one root already resolved, that real lies under.
    static int OpenFolderUnder(const StrPtr& real, const StrPtr& root, int create);
    // The root's own descriptor (O_PATH, by its name: the root is the
    // user's choice), made with its parents when missing and create is
    // set; -1 with errno set.
    static int OpenRoot(const StrPtr& root, int create);
    // OpenFolderUnder from the root's descriptor rootFd, which stays
    // open; rootFd itself when real is the root.
    static int OpenFolderBeneath(int rootFd, const StrPtr& real, const StrPtr& root, int create);
    // Whether a resolved path is a resolved root or lies under it (texts).
    static int LiesUnder(const StrPtr& resolved, const StrPtr& root);
    // Whether the kernel refused openat2 once, so that the components are
    // walked one by one (tests force it).
    static void ForceComponentWalk(int on);

    // The folder of temporary copies: TMPDIR, TEMP, TMP, else /tmp.
    static StrBuf TempFolder();
};
