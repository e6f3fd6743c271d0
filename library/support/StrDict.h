// StrDict: the name/value dictionary interface. RPC messages, error
// arguments, form values and client settings all travel this way.
//
// Names compare exactly, byte for byte. A name may occur more than
// once; lookups find the first entry. The empty name carries
// positional arguments. Values returned by a find are views that stay
// valid until the dictionary next changes (for some kinds, until the
// next find).
#pragma once

#include <cstdio>

#include "StrBuf.h"

class Error;

class StrDict
{
public:
    virtual ~StrDict();

    StrPtr* Find(const char* name) { return DoFind(StrPtr(name)); }
    StrPtr* Find(const StrPtr& name) { return DoFind(name); }
    // name followed by the decimal index: ("code", 3) finds code3.
    StrPtr* FindAt(const char* name, int index);
    // name, a, ',' and b: ("x", 1, 2) finds x1,2.
    StrPtr* FindAt2(const char* name, int a, int b);
    // Find, reporting a missing name into e.
    StrPtr* Need(const char* name, Error* e);

    // A null value puts nothing.
    void Put(const char* name, const char* value);
    void Put(const char* name, const StrPtr& value) { DoPut(StrPtr(name), value); }
    void Put(const char* name, const StrPtr* value);
    void Put(const StrPtr& name, const StrPtr& value) { DoPut(name, value); }
    void PutEmpty(const char* name) { DoPut(StrPtr(name), StrPtr("", 0)); }
    void PutInt(const char* name, int value);
    void PutAt(const char* name, int index, const StrPtr& value);
    void PutAt(const StrPtr& name, int index, const StrPtr& value);
    void PutAt2(const char* name, int a, int b, const StrPtr& value);
    // Each text as a positional argument (empty name), in order.
    void PutArgs(int count, const char* const* texts);
    // "name=value", split at the first '='; no '=' puts the whole text
    // as a name with an empty value.
    void PutLine(const StrPtr& text);
    // Removes every entry of the name the dictionary lets go of, then
    // puts; a null value changes nothing.
    void Replace(const char* name, const StrPtr* value);
    void Replace(const char* name, const StrPtr& value) { Replace(name, &value); }
    void Remove(const char* name) { DoRemove(StrPtr(name)); }
    void Remove(const StrPtr& name) { DoRemove(name); }
    void Clear() { DoClear(); }

    // Entry i in entry order: 1, or 0 past the end.
    int EntryAt(int i, StrPtr& name, StrPtr& value) { return DoEntryAt(i, name, value); }

    // Empties this dictionary, then puts every entry of other in order.
    void CopyFrom(StrDict& other);

    // name=value files: '#' lines and lines without '=' are skipped.
    // A line end ("\n" or "\r\n") is not part of the value.
    void Load(FILE* f);
    void Save(FILE* f);

    // The virtual operations, in their slot order.
protected:
    virtual StrPtr* DoFind(const StrPtr& name) = 0;
    virtual void DoPut(const StrPtr& name, const StrPtr& value);
    // True when an entry was removed.
    virtual bool DoRemove(const StrPtr& name);
    virtual int DoEntryAt(int i, StrPtr& name, StrPtr& value);

public:
    // Adds "Required parameter '%arg%' not set!" with the name.
    virtual void ReportMissing(const StrPtr& name, Error* e);

protected:
    virtual void DoClear();
};
