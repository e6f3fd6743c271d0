// FileDiff: compares two files with the diff engine and writes the
// difference in one of six forms: normal, context, unified, RCS, HTML or
// a summary of counts.
//
// One object serves one comparison: Compare, then UseStream or
// CreateOutputFile, Write, FinishOutput. Write errors are not checked
// line by line; they surface through the stream in FinishOutput, and so
// do failures of reading the inputs again while writing.
#pragma once

#include <cstdio>
#include <vector>

#include "FileSys.h"

class DiffAnalysis;
class DiffOptions;
class DiffSequence;
class Error;
class StrPtr;

class FileDiff
{
public:
    FileDiff() = default;
    FileDiff(const FileDiff&) = delete;
    FileDiff& operator=(const FileDiff&) = delete;
    ~FileDiff();

    // Reads both files (opened here) with the options' reader; stops at
    // the first failure in e, which the caller checks before writing.
    void Compare(FileSys* a, FileSys* b, const DiffOptions& options, Error* e);
    // The next Compare searches every range in full, without the
    // shortcuts that give the same runs faster (for tests).
    void SearchInFull() { shortcuts = false; }

    // An open stream that stays the caller's: CR LF in the copied lines
    // becomes LF and the lines written here end with LF.
    void UseStream(FILE* out);
    // A new file of that name, owned and not inherited by children.
    void CreateOutputFile(const StrPtr& name, Error* e);

    // In the form the options' type names; nothing for another type or
    // before a comparison.
    void Write(const DiffOptions& options);
    // Reports read failures of the inputs; then for an owned stream
    // flushes and closes it, reporting a failed write.
    void FinishOutput(Error* e);

    // Writes an open file as one unified hunk of deleted lines, for a
    // comparison that could not be made. A failure to read it is
    // reported and nothing is written.
    void WriteDeletedUnified(FileSys* file, Error* e);

    void WriteNormal();
    void WriteContext(int context);
    void WriteUnified(int context);
    void WriteRcs();
    void WriteHtml();
    void WriteSummary();

    DiffSequence* SequenceA() const { return sequenceA; }
    DiffSequence* SequenceB() const { return sequenceB; }
    DiffAnalysis* Analysis() const { return analysis; }

private:
    // Tokens a to c - 1 of A became b to p - 1 of B.
    struct Change
    {
        int a, c, b, p;
    };
    // The changes between consecutive runs, empty ones left out.
    std::vector<Change> Changes() const;
    // The end of each hunk in the changes from first on: the changes
    // taken in while the runs between them are at most twice context.
    static size_t HunkEnd(const std::vector<Change>& changes, size_t first, int context);

    // Tokens from to to - 1, each after the prefix.
    void WriteLines(const char* prefix, DiffSequence* s, int from, int to, bool unified = false);
    // The text from the read position of s up to token n; 1 when it was
    // empty or ended with LF.
    int CopyTokens(DiffSequence* s, int n);

    // Output is gathered here and handed to the stream in large blocks,
    // so that an unbuffered stream costs no call per line.
    void Put(const char* text, int n);
    void Put(const char* text);
    void PutF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A number in decimal, as %d writes it, without the cost of a format.
    void PutNumber(int n);
    void Flush();

    DiffSequence* sequenceA = nullptr;
    DiffSequence* sequenceB = nullptr;
    FILE* stream = nullptr;
    DiffAnalysis* analysis = nullptr;
    const DiffOptions* options = nullptr;
    bool ownsStream = false;
    int lineMode = 0;
    const char* lineEnd = "\r\n";
    int flag = 0;
    bool shortcuts = true;
    static constexpr int kOutSize = 65536;
    int outLength = 0;
    char pending[kOutSize];
};
