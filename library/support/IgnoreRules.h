// IgnoreRules: which local files the user wants left out of adds and
// reconciles. The rules come from ignore files (named by the QXIGNORE
// setting) in the path's directory and every directory above it, plus
// the fixed rules for the workspace root marker and the configuration
// file. Each line of an ignore file becomes view-mapping patterns over
// local paths; a leading '!' turns a rule into one that keeps.
//
// The rules are kept for the directory they were built for, so tests of
// files in one directory touch the disk once; a change to an ignore
// file shows only when a path elsewhere in the tree forces a rebuild.
// One object per connection, used by one thread at a time. Unreadable
// ignore files count as absent; nothing here reports an error.
#pragma once

#include <memory>

#include "StrBuf.h"

class PathSys;
class StrList;

class IgnoreRules
{
public:
    IgnoreRules();
    IgnoreRules(const IgnoreRules&) = delete;
    IgnoreRules& operator=(const IgnoreRules&) = delete;
    ~IgnoreRules();

    // 1 when the path is ignored. ignoreFile is the QXIGNORE value
    // ("unset" for none); configName the configuration file's name, or
    // empty.
    int IsIgnored(const StrPtr& path, const StrPtr& ignoreFile, const StrPtr& configName);

    // Appends the patterns of one ignore-file line (already trimmed) to
    // out, for an ignore file in dir.
    static void AddRule(const StrPtr& line, const StrPtr& dir, StrList& out);
    // Appends the fixed rules to the rules list, creating it when absent.
    void AddDefaults(const StrPtr& configName);
    // The rules in test order: the first that matches decides.
    int Match(const StrPtr& path);

    // Null until the first test. Patterns in test order, with "#FILE "
    // markers among them under map debugging.
    const StrList* Rules() const { return rules.get(); }
    const StrBuf& CachedDir() const { return cachedDir; }
    const StrBuf& NearestRuleDir() const { return nearestDir; }

private:
    // Rules for directory dir; stopAt is the old cached directory when
    // only the directories below it need a look, else empty.
    void Build(const StrPtr& dir, const StrPtr& stopAt, const StrPtr& ignoreFile,
               const StrPtr& configName);
    // Reads one ignore file; 0 when it could not be opened.
    static int ReadFile(const StrPtr& name, const StrPtr& dir, StrList& out);
    void StartOver(const StrPtr& configName);
    // Component-wise and byte-exact, as the local syntax compares.
    int Under(const StrPtr& path, const StrPtr& root);

    std::unique_ptr<StrList> rules;
    StrBuf cachedDir;
    StrBuf nearestDir;
    std::unique_ptr<PathSys> scratch;
};
