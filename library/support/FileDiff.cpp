/*
 * Compares two files token by token and writes the differences in one of six formats. Compare
 * builds a sequence for each file and an analysis over both; UseStream or CreateOutputFile
 * supplies the stream; Write then picks the format, and FinishOutput reports late failures and
 * closes a stream that is owned. The analysis yields a list of matching runs, and the line formats
 * work from the gaps between them, which Changes collects. Positions are 0-based and ranges
 * exclude their end, so printed line numbers add 1 to the start. Output gathers in the pending
 * buffer until Flush.
 */
#include "FileDiff.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "DiffAnalysis.h"
#include "DiffOptions.h"
#include "DiffSequence.h"
#include "Error.h"

FileDiff::~FileDiff()
{
    delete analysis;
    delete sequenceA;
    delete sequenceB;
    // Only a stream that FinishOutput has not closed is left here, since that method sets the
    // pointer to null.
    if (ownsStream && stream) fclose(stream);
}

// A severity above 1 stops the work early and leaves the analysis null, which makes a later Write
// do nothing. Only the address of opts is kept, so the caller's object must live as long as it is
// used.
void FileDiff::Compare(FileSys* a, FileSys* b, const DiffOptions& opts, Error* e)
{
    options = &opts;
    sequenceA = new DiffSequence(a, opts, e);
    if (e->GetSeverity() > 1) return;
    sequenceB = new DiffSequence(b, opts, e);
    if (e->GetSeverity() > 1) return;
    analysis = new DiffAnalysis(sequenceA, sequenceB, flag, shortcuts);
    // Confirming tokens reads both files again.
    for (DiffSequence* s : {sequenceA, sequenceB})
    {
        // The first failure wins: once e holds a severity above 1, the other file's error is not
        // merged in.
        if (e->GetSeverity() <= 1 && s->ReadError()->GetSeverity() > 1) e->Merge(*s->ReadError());
        // The output takes its text from the file, as read then, even
        // where the block still holds it.
        s->File()->Forget();
    }
}

// The stream stays the caller's: neither FinishOutput nor the destructor closes it.
void FileDiff::UseStream(FILE* out)
{
    stream = out;
    ownsStream = false;
    lineMode = 2;
    lineEnd = "\n";
}

void FileDiff::CreateOutputFile(const StrPtr& name, Error* e)
{
    // Names are the host's bytes whatever the library's charset, so the
    // name is opened as given.
    int fd = open(name.Text(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f)
    {
        // The error is recorded before close, which could change errno. The descriptor is closed
        // here only when fdopen failed; after success it belongs to the FILE.
        FileSys::SysError(e, "write", name, errno);
        if (fd >= 0) close(fd);
        return;
    }
    stream = f;
    ownsStream = true;
}

void FileDiff::Write(const DiffOptions& opts)
{
    if (!analysis || !stream) return;
    switch (opts.type)
    {
    case DiffOptions::Normal:
        WriteNormal();
        break;
    case DiffOptions::Context:
        WriteContext(opts.context);
        break;
    case DiffOptions::Unified:
        WriteUnified(opts.context);
        break;
    case DiffOptions::Rcs:
        WriteRcs();
        break;
    case DiffOptions::Html:
        WriteHtml();
        break;
    case DiffOptions::Summary:
        WriteSummary();
        break;
    }
}

// Copies from the sequence's present position up to token n, so callers Seek first and may then
// call again for the tokens that follow. Returns whether the last byte copied was a newline, or 1
// when nothing was copied.
int FileDiff::CopyTokens(DiffSequence* s, int n)
{
    int lastLf = 1;
    for (;;)
    {
        // Reads go directly into the pending buffer. Flushing when fewer than 1024 bytes are free
        // keeps a long token from being read in tiny pieces.
        if (kOutSize - outLength < 1024) Flush();
        int room = kOutSize - outLength;
        int got = s->ReadUpTo(n, pending + outLength, room, lineMode);
        if (!got) return lastLf;
        outLength += got;
        lastLf = pending[outLength - 1] == '\n';
        // Less than the room: the tokens, or the data, have ended.
        if (got < room) return lastLf;
    }
}

void FileDiff::Put(const char* text, int n)
{
    // Text that does not fit pushes the older output out first, which keeps the order. Only text
    // larger than the whole buffer bypasses it; text of exactly kOutSize bytes is still buffered.
    if (n > kOutSize - outLength)
    {
        Flush();
        if (n > kOutSize)
        {
            fwrite(text, 1, size_t(n), stream);
            return;
        }
    }
    memcpy(pending + outLength, text, size_t(n));
    outLength += n;
}

void FileDiff::Put(const char* text)
{
    Put(text, int(strlen(text)));
}

void FileDiff::PutNumber(int n)
{
    // Twelve bytes hold the longest int, -2147483648, which takes eleven characters. Digits are
    // filled in from the right.
    char digits[12];
    char* p = digits + sizeof digits;
    // Negating as unsigned is defined even for the smallest int, where -n would overflow.
    unsigned v = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do
        *--p = char('0' + v % 10);
    while (v /= 10);
    if (n < 0) *--p = '-';
    Put(p, int(digits + sizeof digits - p));
}

void FileDiff::PutF(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so a longer result is cut to the
    // 255 characters really stored. File content, which can be any length, goes through Put
    // instead.
    Put(text, n < int(sizeof text) ? n : int(sizeof text) - 1);
}

// The result of fwrite is not looked at here; for an owned stream FinishOutput finds the failure
// through ferror. Without a stream the pending text is dropped.
void FileDiff::Flush()
{
    if (outLength && stream) fwrite(pending, 1, size_t(outLength), stream);
    outLength = 0;
}

void FileDiff::FinishOutput(Error* e)
{
    // Output copied from an input that could not be read again is cut
    // short: say so rather than hand on a truncated diff.
    for (DiffSequence* s : {sequenceA, sequenceB})
        if (s && e->GetSeverity() <= 1 && s->ReadError()->GetSeverity() > 1)
            e->Merge(*s->ReadError());
    Flush();
    if (!ownsStream) return;
    bool failed = fflush(stream) != 0 || ferror(stream);
    // fclose stands first in the expression so that it runs even after a failed flush; otherwise
    // the stream would stay open.
    failed = fclose(stream) != 0 || failed;
    if (failed && e->GetSeverity() <= 1) FileSys::SysError(e, "write", "diff", errno);
    stream = nullptr;
    ownsStream = false;
}

// Writes one file as wholly deleted. It needs a stream but no Compare, and reads the file twice
// because the header states the line count before the lines: three lines give "@@ -1,3 +1,0 @@".
void FileDiff::WriteDeletedUnified(FileSys* file, Error* e)
{
    if (!stream) return;
    const int limit = FileSys::BufferSize();
    StrBuf piece;
    // One line of the file, put together again when ReadLine cut it at
    // its limit; 0 at the end.
    auto readLine = [&](StrBuf* line)
    {
        int r = file->ReadLine(&piece, e);
        if (!r) return 0;
        line->Set(piece);
        // A negative result with a full piece means the line goes on in the next read; a shorter
        // piece ends it.
        while (r < 0 && piece.Length() >= limit && e->GetSeverity() <= 1)
        {
            if (!(r = file->ReadLine(&piece, e))) break;
            line->Append(&piece);
        }
        return 1;
    };

    StrBuf line;
    int count = 0;
    while (e->GetSeverity() <= 1 && readLine(&line))
        ++count;
    // A file that cannot be read is not an empty one: the failure stays
    // in e and nothing is written.
    if (e->GetSeverity() > 1) return;
    file->Seek(0, e);
    if (e->GetSeverity() > 1) return;
    PutF("@@ -1,%d +1,0 @@\n", count);
    // The count bounds the second pass, so a file that grew in between cannot put more lines under
    // the header than it announces.
    for (int i = 0; i < count && e->GetSeverity() <= 1 && readLine(&line); ++i)
    {
        Put("-", 1);
        Put(line.Text(), line.Length());
        Put("\n", 1);
    }
    Flush();
}

// Each change is the gap between two neighbouring runs. If one run ends at 4 in both files and the
// next starts at 6 in A and 5 in B, the change covers 4 to 6 in A and 4 to 5 in B. Runs that touch
// in both files give none.
std::vector<FileDiff::Change> FileDiff::Changes() const
{
    std::vector<Change> changes;
    for (DiffRun* r = analysis->FirstRun(); r && r->next; r = r->next)
    {
        DiffRun* n = r->next;
        if (r->endA < n->startA || r->endB < n->startB)
            changes.push_back({r->endA, n->startA, r->endB, n->startB});
    }
    return changes;
}

// Joins changes whose context would meet or overlap and returns the index after the last one
// joined. With a context of 3, six matching lines between two changes keep them in one hunk; seven
// split them.
size_t FileDiff::HunkEnd(const std::vector<Change>& changes, size_t first, int context)
{
    size_t last = first;
    while (last + 1 < changes.size() && changes[last + 1].a - changes[last].c <= 2 * context)
        ++last;
    return last + 1;
}

void FileDiff::WriteLines(const char* prefix, DiffSequence* s, int from, int to, bool unified)
{
    if (from >= to) return;
    s->Seek(from);
    int lf = 1;
    // One Seek is enough: each CopyTokens call takes one token and leaves the sequence at the
    // next.
    for (int i = from; i < to; ++i)
    {
        Put(prefix);
        lf = CopyTokens(s, i + 1);
    }
    // The leading newline ends the unfinished line, so that the marker stands on a line of its
    // own.
    if (!lf && unified) Put("\n\\ No newline at end of file\n");
}

void FileDiff::WriteNormal()
{
    for (const Change& ch : Changes())
    {
        char letter = ch.a < ch.c ? (ch.b < ch.p ? 'c' : 'd') : 'a';
        int firstA = letter == 'a' ? ch.a : ch.a + 1;
        int firstB = letter == 'd' ? ch.b : ch.b + 1;
        PutNumber(firstA);
        if (ch.c > firstA)
        {
            Put(",", 1);
            PutNumber(ch.c);
        }
        Put(&letter, 1);
        PutNumber(firstB);
        if (ch.p > firstB)
        {
            Put(",", 1);
            PutNumber(ch.p);
        }
        Put(lineEnd);
        WriteLines("< ", sequenceA, ch.a, ch.c);
        if (letter == 'c') PutF("---%s", lineEnd);
        WriteLines("> ", sequenceB, ch.b, ch.p);
    }
    Flush();
}

void FileDiff::WriteContext(int context)
{
    if (context < 0) context = 3;
    const std::vector<Change> changes = Changes();
    const int countA = sequenceA->Count(), countB = sequenceB->Count();
    for (size_t first = 0, end; first < changes.size(); first = end)
    {
        end = HunkEnd(changes, first, context);
        const Change& head = changes[first];
        const Change& tail = changes[end - 1];
        PutF("***************%s", lineEnd);

        // The context is cut off at the file's start and end. A change of 10 to 12 in a file of
        // 100 lines, with a context of 3, covers 7 to 15 and prints "*** 8,15 ****".
        int l = head.a - context > 0 ? head.a - context : 0;
        int eA = tail.c + context < countA ? tail.c + context : countA;
        PutF("*** %d,%d ****%s", l + 1, eA, lineEnd);
        bool any = false;
        for (size_t i = first; i < end; ++i)
        {
            const Change& ch = changes[i];
            if (ch.a == ch.c) continue;
            WriteLines("  ", sequenceA, l, ch.a);
            // "!" marks lines that have a counterpart in the other file's half; "-" here and "+"
            // below mark lines that have none.
            WriteLines(ch.b < ch.p ? "! " : "- ", sequenceA, ch.a, ch.c);
            l = ch.c;
            any = true;
        }
        // A half without changed lines consists of its header alone, as its context already
        // appears in the other half.
        if (any) WriteLines("  ", sequenceA, l, eA);

        int m = head.b - context > 0 ? head.b - context : 0;
        int eB = tail.p + context < countB ? tail.p + context : countB;
        PutF("--- %d,%d ----%s", m + 1, eB, lineEnd);
        any = false;
        for (size_t i = first; i < end; ++i)
        {
            const Change& ch = changes[i];
            if (ch.b == ch.p) continue;
            WriteLines("  ", sequenceB, m, ch.b);
            WriteLines(ch.a < ch.c ? "! " : "+ ", sequenceB, ch.b, ch.p);
            m = ch.p;
            any = true;
        }
        if (any) WriteLines("  ", sequenceB, m, eB);
    }
    Flush();
}

void FileDiff::WriteUnified(int context)
{
    if (context < 0) context = 3;
    const std::vector<Change> changes = Changes();
    const int countA = sequenceA->Count(), countB = sequenceB->Count();
    for (size_t first = 0, end; first < changes.size(); first = end)
    {
        end = HunkEnd(changes, first, context);
        const Change& head = changes[first];
        const Change& tail = changes[end - 1];
        int l = head.a - context > 0 ? head.a - context : 0;
        int eA = tail.c + context < countA ? tail.c + context : countA;
        int m = head.b - context > 0 ? head.b - context : 0;
        int eB = tail.p + context < countB ? tail.p + context : countB;
        // An empty range is named by the line before it, as GNU diff
        // names it, so that patch puts the lines where they belong.
        Put("@@ -", 4);
        // For three lines added to an empty file, A's range is 0 to 0 and B's is 0 to 3, which
        // gives "@@ -0,0 +1,3 @@".
        PutNumber(eA > l ? l + 1 : l);
        Put(",", 1);
        PutNumber(eA - l);
        Put(" +", 2);
        PutNumber(eB > m ? m + 1 : m);
        Put(",", 1);
        PutNumber(eB - m);
        Put(" @@", 3);
        Put(lineEnd);
        for (size_t i = first; i < end; ++i)
        {
            const Change& ch = changes[i];
            // Context is taken from A alone, because matching lines are in both files. Moving l
            // past each change makes the lines between two joined changes come out once.
            WriteLines(" ", sequenceA, l, ch.a, true);
            WriteLines("-", sequenceA, ch.a, ch.c, true);
            WriteLines("+", sequenceB, ch.b, ch.p, true);
            l = ch.c;
        }
        WriteLines(" ", sequenceA, l, eA, true);
    }
    Flush();
}

// Line numbers always refer to the original A, not to the text as edited so far. Replacing 4 to 6
// in A with one line of B gives "d5 2" and then "a6 1" with the new line.
void FileDiff::WriteRcs()
{
    for (const Change& ch : Changes())
    {
        if (ch.a < ch.c) PutF("d%d %d%s", ch.a + 1, ch.c - ch.a, lineEnd);
        if (ch.b < ch.p)
        {
            PutF("a%d %d%s", ch.c, ch.p - ch.b, lineEnd);
            WriteLines("", sequenceB, ch.b, ch.p);
        }
    }
    Flush();
}

void FileDiff::WriteHtml()
{
    // Words or character runs go out as they are, with the changes
    // marked inline in the text of A.
    auto copy = [this](DiffSequence* s, int from, int to)
    {
        if (from >= to) return;
        s->Seek(from);
        CopyTokens(s, to);
    };
    DiffRun* r = analysis->FirstRun();
    // The loop stops at the last run without copying it, and the copy after the loop relies on r
    // still pointing there.
    for (; r->next; r = r->next)
    {
        DiffRun* n = r->next;
        copy(sequenceA, r->startA, r->endA);
        Put("<font color=red>");
        copy(sequenceA, r->endA, n->startA);
        Put("</font><font color=blue>");
        copy(sequenceB, r->endB, n->startB);
        Put("</font>");
    }
    // The text after the last change, so that the page holds all of A.
    copy(sequenceA, r->startA, r->endA);
    Flush();
}

// A change with lines on both sides counts once as changed, not as a deletion plus an addition:
// two lines replaced by one give "changed 1 chunks 2 / 1 lines".
void FileDiff::WriteSummary()
{
    int addChunks = 0, addLines = 0, delChunks = 0, delLines = 0;
    int changeChunks = 0, changeA = 0, changeB = 0;
    for (const Change& ch : Changes())
    {
        if (ch.a == ch.c)
        {
            ++addChunks;
            addLines += ch.p - ch.b;
        }
        else if (ch.b == ch.p)
        {
            ++delChunks;
            delLines += ch.c - ch.a;
        }
        else
        {
            ++changeChunks;
            changeA += ch.c - ch.a;
            changeB += ch.p - ch.b;
        }
    }
    PutF("add %d chunks %d lines\ndeleted %d chunks %d lines\nchanged %d chunks %d / %d lines\n",
         addChunks, addLines, delChunks, delLines, changeChunks, changeA, changeB);
    Flush();
}
