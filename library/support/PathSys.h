// PathSys: one local path, and the conversions between the local
// syntax and the canonical form the server uses ('/'-separated,
// relative to the workspace root).
//
// The path text is the string itself, so a path goes wherever a StrBuf
// is wanted. The syntaxes (PathNT, PathUNIX) fill in the operations;
// nothing here fails, so nothing takes an Error. Arguments may alias
// the path itself (p.AssignLocal(p, name) is fine). Text arguments are
// NUL-terminated, as every StrBuf is: the character steppers may look at
// the byte after a lead byte.
//
// A path object belongs to one thread at a time.
#pragma once

#include "StrBuf.h"

class PathSys : public StrBuf
{
public:
    enum class Syntax
    {
        Local, // the host's own: PathUNIX here
        NT,
        UNIX,
    };

    PathSys() = default;
    PathSys(const PathSys&) = default;
    PathSys& operator=(const PathSys&) = default;
    virtual ~PathSys();

    using StrBuf::operator=;

    // root (unless it is the text "null"), a separator, then the
    // canonical path in local form.
    virtual void AssignCanonical(const StrPtr& root, const StrPtr& canonical) = 0;
    // The name resolved against the directory as the local system would
    // see it; replaces the text.
    virtual void AssignLocal(const StrPtr& dir, const StrPtr& name) = 0;
    // Appends "/" and this path relative to root, in canonical form, to
    // out (not emptied first: callers put a prefix there). 0 with out
    // unchanged when the path does not lie under root; a root of "null"
    // takes the whole path.
    virtual int RelativeCanonical(const StrPtr& root, StrBuf& out) = 0;
    // Strips the last component (copied to last when given). 0 when
    // there was nothing to strip: the top of the path, or empty text.
    virtual int UpToParent(StrBuf* last = nullptr) = 0;
    // 1 when this path is root or inside it, component by component.
    virtual int LiesUnder(const StrPtr& root) = 0;
    virtual void UseCharSet(int /*charset*/) {}

    // New empty paths; the caller deletes them. The character set is
    // the library's global one.
    static PathSys* Create(Syntax syntax);
    static PathSys* NewLocal() { return Create(Syntax::Local); }

    // The name of the local path syntax, as the client reports its
    // operating system to the server.
    static const char* LocalSyntaxName() { return "UNIX"; }

    // Depot or local, by the host's one rule: a depot (server) path
    // begins with "//"; a local absolute path with a single "/".
    static bool IsDepotPath(const StrPtr& path)
    {
        return path.Length() >= 2 && path.Text()[0] == '/' && path.Text()[1] == '/';
    }
    static bool IsLocalAbsolute(const StrPtr& path)
    {
        return path.Length() >= 1 && path.Text()[0] == '/' && !IsDepotPath(path);
    }
};
