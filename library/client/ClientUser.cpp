/*
 * Handles the client's dealings with the user: it prints messages and data, asks questions, and
 * runs the editor, diff, pager and merge programs named by the settings, with a built-in diff as
 * fallback. The Output methods pass their data to matching Write methods, which do the printing.
 * Standard output is buffered, so it is flushed before errors are written or a child program
 * starts; otherwise the texts would appear out of order. EditFile() leaves the name of the edited
 * file in editFile, and a later Message() or ErrorPause() decides what becomes of that file.
 */
#include "ClientUser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ActionResolvePrompt.h"
#include "CharSetCvt.h"
#include "ChildProcess.h"
#include "ClientMerge.h"
#include "CommandLine.h"
#include "DiffOptions.h"
#include "EchoOff.h"
#include "EnvSettings.h"
#include "Error.h"
#include "FileDiff.h"
#include "MsgClient.h"
#include "MsgServer.h"
#include "ProcessSpawn.h"
#include "SignalCleanup.h"
#include "StrDict.h"

namespace
{
// The longest answer read from the terminal.
constexpr int kMaxReply = 2048;
// Blocks in which a temporary diff output is copied out.
constexpr int kCopyBlock = 2048;

// Holds the interrupt off while a child program has the terminal: a
// Ctrl-C there is the child's to handle, not a reason to end us.
class InterruptHold
{
public:
    InterruptHold() { SignalCleanup::Global().HoldInterrupt(); }
    ~InterruptHold() { SignalCleanup::Global().ReleaseInterrupt(); }
    // A copy would release the same hold a second time.
    InterruptHold(const InterruptHold&) = delete;
    InterruptHold& operator=(const InterruptHold&) = delete;
};

// Runs one command with the caller's standard handles (output to out
// when given) and waits for it.
void RunCommand(const CommandLine& command, int out, Error* e)
{
    // Text still in our buffer would otherwise appear after the child's output.
    fflush(stdout);
    InterruptHold hold;
    ChildProcess child;
    if (child.Start(command.Args(), -1, out, -1, false, command.Text(), e)) child.WaitExit();
}

// first | second, as two processes joined by a pipe; no shell sees the
// arguments.
void RunPipeline(const CommandLine& first, const CommandLine& second, Error* e)
{
    fflush(stdout);
    int fds[2];
    if (int err = platform::MakePipe(fds))
    {
        ChildProcess::AddSystemError(e, "pipe", first.Text(), err);
        return;
    }
    InterruptHold hold;
    ChildProcess producer, consumer;
    bool started = producer.Start(first.Args(), -1, fds[1], -1, false, first.Text(), e);
    // The parent's copy of the write end must go before the wait: while it is open, the second
    // program never sees the end of its input.
    platform::CloseDescriptor(fds[1]);
    if (started) consumer.Start(second.Args(), fds[0], -1, -1, false, second.Text(), e);
    platform::CloseDescriptor(fds[0]);
    // Without a reader the producer ends on its broken pipe.
    producer.WaitExit();
    consumer.WaitExit();
}

// The low four bits hold the kind of file; modifier bits above them are masked off and don't
// affect the answer.
int IsEditableType(FileSysType type)
{
    int kind = type & 0xF;
    return kind == FST_TEXT || kind == FST_UNICODE || kind == FST_UTF16;
}

// Copies a file's content as it reads (converted to UTF-8 for a unicode
// file with a converter) into a new temporary binary file; null with
// the failure in e.
FileSys* CopyAsUtf8(FileSys* from, CharSetCvt* cvt, Error* e)
{
    FileSys* to = FileSys::NewForType(FST_BINARY);
    if (!to)
    {
        e->AddId(MsgClient::OpenFailed);
        return nullptr;
    }
    // The copy is temporary and belongs to the caller, who must keep the object for as long as the
    // file is needed.
    to->SetDeleteOnClose();
    if (!to->NameTempInTempDir(e))
    {
        delete to;
        return nullptr;
    }
    from->Open(FOM_READ, e);
    if (!e->Test())
    {
        // The converter works inside Read(), so the loop below already gets UTF-8. With a null
        // converter the content is copied as it reads.
        from->SetCharSetCvt(cvt);
        to->Open(FOM_WRITE, e);
        StrBuf block;
        char* buf = block.Alloc(FileSys::BufferSize());
        int n;
        while (!e->Test() && (n = from->Read(buf, FileSys::BufferSize(), e)) > 0)
            to->Write(buf, n, e);
        Error closing;
        // The first failure is the one reported: if e already holds one, errors from closing go to
        // a scratch Error. Otherwise a failed close of the copy counts, as its last data may not
        // have been written.
        to->Close(e->Test() ? &closing : e);
        from->Close(&closing);
    }
    if (e->GetSeverity() >= E_WARN)
    {
        delete to;
        return nullptr;
    }
    return to;
}

// Writes a temporary diff output to a stream in blocks, converted from
// UTF-8 when a converter is given.
void CopyOut(const StrPtr& name, FILE* out, CharSetCvt* cvt, Error* e)
{
    FILE* in = fopen(name.Text(), "rb");
    if (!in)
    {
        FileSys::SysError(e, "open", name, errno);
        return;
    }
    char buf[kCopyBlock];
    StrBuf carry; // a character cut by the block boundary
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
    {
        if (!cvt)
        {
            fwrite(buf, 1, n, out);
            continue;
        }
        // Bytes left from the last block go in front of the new ones. If a block ends after C3,
        // the first byte of a two-byte "é", Convert() produces nothing for it and the loop stops;
        // C3 stays in carry and is completed by the A9 that starts the next block.
        carry.Append(buf, int(n));
        const char* src = carry.Text();
        const char* end = src + carry.Length();
        char converted[kCopyBlock * 4];
        while (src < end)
        {
            char* dst = converted;
            cvt->ClearError();
            cvt->Convert(src, end, dst, converted + sizeof converted);
            fwrite(converted, 1, size_t(dst - converted), out);
            if (cvt->LastError() == CharSetCvt::BadChar)
            {
                // Shown as "?" rather than losing the rest of the diff.
                fputc('?', out);
                ++src;
            }
            else if (dst == converted)
                break; // a partial character: wait for the next block
        }
        // src points into carry's own buffer, so the remainder is copied out before carry is
        // overwritten.
        StrBuf rest;
        rest.Set(src, int(end - src));
        carry.Set(rest);
    }
    if (ferror(in)) FileSys::SysError(e, "read", name, errno);
    fclose(in);
    fflush(out);
}
} // namespace

ClientUser::~ClientUser() = default;

// An EnvSettings object, when there is one, is the only source. Without it the process environment
// is read, and an empty variable counts as not set.
const char* ClientUser::Setting(const char* name) const
{
    if (env) return env->ValueOf(name);
    const char* v = getenv(name);
    return v && *v ? v : nullptr;
}

void ClientUser::InputData(StrBuf* buf, Error* e)
{
    buf->Clear();
    const int block = FileSys::BufferSize();
    for (;;)
    {
        // Each round adds a block at the end and then cuts the length back to what was read. With
        // blocks of 4096 and an input of 5000 bytes, the second read returns 904, which is short
        // and ends the loop. An input that fills its last block exactly takes one more read, which
        // returns 0.
        int had = buf->Length();
        char* p = buf->Alloc(block);
        if (!p) break;
        size_t n = fread(p, 1, size_t(block), stdin);
        buf->SetLength(had + int(n));
        if (n < size_t(block))
        {
            if (ferror(stdin)) FileSys::SysError(e, "read", "stdin", errno);
            break;
        }
    }
    buf->Terminate();
}

void ClientUser::HandleError(Error* err)
{
    StrBuf text;
    err->Format(text, EF_NEWLINE);
    OutputError(text.Text());
}

void ClientUser::Message(Error* err)
{
    if (err->IsInfo())
    {
        StrBuf text;
        err->Format(text, EF_PLAIN);
        OutputInfo(char('0' + err->GetGeneric()), text.Text());
    }
    else
        HandleError(err);

    if (!editFile.Length()) return;
    // Decides whether the user's edited text survives. An informational message means the edit is
    // done with, unless it says that the spec was not corrected. An error keeps the file, except
    // for SpecError.
    bool keep = err->IsInfo() ? err->FirstIdIs(MsgServer::SpecNotCorrected)
                              : !err->FirstIdIs(MsgServer::SpecError);
    if (keep)
    {
        Error kept;
        kept.AddId(MsgClient::EditKept) << editFile;
        // Calls HandleError() directly: Message() would come back to this block with editFile
        // still set.
        HandleError(&kept);
        editFile.Clear();
    }
    else
        DropEditFile();
}

void ClientUser::DropEditFile()
{
    if (!editFile.Length()) return;
    // MakeFileSys() may return null; the plain unlink then does the work. Failure to delete is
    // ignored, and the name is forgotten in either case.
    std::unique_ptr<FileSys> f(MakeFileSys(FST_TEXT));
    Error ignored;
    if (f)
    {
        f->SetPath(editFile);
        f->Unlink(&ignored);
    }
    else
        unlink(editFile.Text());
    editFile.Clear();
}

void ClientUser::OutputError(const char* text)
{
    WriteError(text);
}

void ClientUser::WriteError(const char* text)
{
    fflush(stdout);
    fputs(text, stderr);
    fflush(stderr);
}

void ClientUser::OutputInfo(char level, const char* text)
{
    WriteInfo(level, text);
}

// The level is a digit character, as Message() builds it from the error's generic code: '1' and
// '2' indent by one or two "... ", and other levels print unindented. Quiet mode silences only
// this method; data and errors still appear.
void ClientUser::WriteInfo(char level, const char* text)
{
    if (quiet) return;
    if (level == '1')
        fputs("... ", stdout);
    else if (level == '2')
        fputs("... ... ", stdout);
    fputs(text, stdout);
    fputc('\n', stdout);
}

void ClientUser::OutputBinary(const char* data, int length)
{
    WriteBinary(data, length);
}

// A call with length 0 writes nothing but marks the end of the binary data, which lets the next
// binary write flush again.
void ClientUser::WriteBinary(const char* data, int length)
{
    // The host makes no difference between the two modes; the switch
    // still flushes, so that text before and bytes after keep their order.
    if (length > 0 && !binaryOut)
    {
        fflush(stdout);
        binaryOut = 1;
    }
    else if (length == 0 && binaryOut)
    {
        fflush(stdout);
        binaryOut = 0;
    }
    if (length > 0) fwrite(data, 1, size_t(length), stdout);
}

void ClientUser::OutputText(const char* data, int length)
{
    WriteText(data, length);
}

void ClientUser::WriteText(const char* data, int length)
{
    if (length > 0) fwrite(data, 1, size_t(length), stdout);
}

// Prints one "... name value" line for each entry and an empty line after the record. Names that
// start with "other" go one level deeper: "otherOpen" with value "ann" gives "... ... otherOpen
// ann". The two names skipped are not shown to the user.
void ClientUser::OutputTagged(StrDict* record)
{
    StrPtr name, value;
    for (int i = 0; record->EntryAt(i, name, value); ++i)
    {
        if (name == "func" || name == "specFormatted") continue;
        StrBuf line;
        line << name << " " << value;
        bool other = name.Length() >= 5 && !strncmp(name.Text(), "other", 5);
        OutputInfo(other ? '2' : '1', line.Text());
    }
    WriteInfo('0', "");
}

void ClientUser::AskUser(const StrPtr& prompt, StrBuf& reply, int noEcho, int noOutput, Error* e)
{
    reply.Clear();
    if (!noOutput) fwrite(prompt.Text(), 1, size_t(prompt.Length()), stdout);
    fflush(stdout);

    bool terminal = isatty(0);
    struct stat st;
    if (fstat(0, &st) == 0 && S_ISCHR(st.st_mode))
        tcflush(0, TCIFLUSH); // what was typed ahead is not the answer

    char line[kMaxReply + 2];
    char* got;
    {
        // Echo is off only within this block, so it is restored before any return below, end of
        // input included.
        std::unique_ptr<EchoOff> quietly(noEcho ? new EchoOff : nullptr);
        got = fgets(line, kMaxReply + 1, stdin);
    }
    if (noEcho && terminal) fputc('\n', stdout); // the return was not echoed
    // Nothing could be read: the reply stays empty and the caller finds out through e.
    if (!got)
    {
        e->AddId(MsgClient::Eof);
        return;
    }
    int n = int(strlen(line));
    // A line that ends in a newline is complete, and so is a shorter one cut off by the end of
    // input. Exactly 2048 characters without a newline mean that more may be waiting, and that
    // rest is read and thrown away.
    if (n > 0 && line[n - 1] == '\n')
        line[--n] = 0;
    else if (n == kMaxReply)
    {
        // The rest of an overlong line would answer the next prompt.
        int c;
        while ((c = fgetc(stdin)) != EOF && c != '\n')
        {
        }
    }
    if (n > 0 && line[n - 1] == '\r') line[--n] = 0;
    reply.Set(line, n);
}

void ClientUser::Prompt(const StrPtr& prompt, StrBuf& reply, int noEcho, Error* e)
{
    AskUser(prompt, reply, noEcho, 0, e);
}

void ClientUser::ErrorPause(const char* text, Error* e)
{
    OutputError(text);
    StrBuf discarded;
    Prompt(StrPtr("Hit return to continue..."), discarded, 0, e);
    // Runs even when the prompt fails, so the edited file doesn't remain after the error has been
    // shown.
    DropEditFile();
}

void ClientUser::EditFile(FileSys* f, Error* e)
{
    if (!IsEditableType(f->GetType()))
    {
        e->AddId(MsgClient::CantEdit) << f->Path();
        return;
    }
    // The first setting found wins. With neither editor set, the presence of SHELL picks between
    // the two default programs.
    const char* editor = Setting("QXEDITOR");
    if (!editor) editor = Setting("EDITOR");
    if (!editor) editor = Setting("SHELL") ? "vi" : "notepad";

    CommandLine command;
    command.AppendCommand(StrPtr(editor));
    command.AppendArg(*f->Path());
    RunCommand(command, -1, e);

    // The file must outlive f, because its fate is settled only when Message() or ErrorPause()
    // runs. That is why delete-on-close is cleared. Both steps happen even if the editor failed to
    // start.
    editFile.Set(f->Path());
    f->ClearDeleteOnClose();
}

void ClientUser::Diff(FileSys* f1, FileSys* f2, int doPage, const char* flags, Error* e)
{
    DiffFiles(f1, f2, nullptr, doPage, flags, e);
}

// Files that aren't both text are only tested for a difference, and one fixed line reports it.
// Text files go to the configured diff program if there is one, otherwise to the built-in diff. A
// null out means standard output, and doPage matters only then.
void ClientUser::DiffFiles(FileSys* f1, FileSys* f2, FileSys* out, int doPage, const char* flags,
                           Error* e)
{
    if (!FileSys::IsTextType(f1->GetType()) || !FileSys::IsTextType(f2->GetType()))
    {
        if (!f1->ContentsDiffer(f2, e)) return;
        const char* note = "(... files differ ...)\n";
        if (out)
        {
            std::unique_ptr<FileSys> o(FileSys::NewForType(FST_BINARY));
            if (!o) return e->AddId(MsgClient::OpenFailed), void();
            o->SetPath(*out->Path());
            o->Open(FOM_WRITE, e);
            o->Write(note, int(strlen(note)), e);
            o->Close(e);
        }
        else
        {
            fputs(note, stdout);
            fflush(stdout);
        }
        return;
    }

    // The first file's type and character set stand for both files.
    const int unicode = FileSys::IsUnicodeType(f1->GetType());
    const int charSet = f1->GetContentCharSet();
    const char* program = nullptr;
    int unicodeProgram = 0;
    // QXDIFFUNICODE is considered only for unicode files, and that program gets the character
    // set's name before the two paths. QXDIFF and then DIFF are the general choices.
    if (unicode && (program = Setting("QXDIFFUNICODE"))) unicodeProgram = 1;
    if (!program && !(program = Setting("QXDIFF"))) program = Setting("DIFF");
    const char* pager = nullptr;
    if (doPage && !(pager = Setting("QXPAGER"))) pager = Setting("PAGER");
    CommandLine pagerCommand;
    if (pager) pagerCommand.AppendCommand(StrPtr(pager));

    if (program)
    {
        CommandLine command;
        command.AppendCommand(StrPtr(program));
        if (flags && *flags)
        {
            StrBuf option;
            option << "-" << flags;
            command.AppendArg(option);
        }
        if (unicodeProgram) command.AppendArg(CharSetApi::NameOf(charSet));
        command.AppendArg(*f1->Path());
        command.AppendArg(*f2->Path());
        if (out)
        {
            // An output file takes what the program prints; no pager then.
            int fd = open(out->Path()->Text(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) return FileSys::SysError(e, "open", *out->Path(), errno);
            RunCommand(command, fd, e);
            close(fd);
        }
        else if (pager)
            RunPipeline(command, pagerCommand, e);
        else
            RunCommand(command, -1, e);
        return;
    }

    // The built-in diff compares UTF-8; a file in another set is copied
    // converted first, and the result converted back for the output.
    const int convert = unicode && charSet != outputCharset && charSet != CharSetApi::Utf8;
    std::unique_ptr<FileSys> copy1, copy2;
    std::unique_ptr<CharSetCvt> toUtf8, fromUtf8;
    FileSys* a = f1;
    FileSys* b = f2;
    if (convert)
    {
        // For a set numbered at or below Utf8 no converter is made, and the files are copied as
        // they read.
        if (charSet > CharSetApi::Utf8)
            toUtf8.reset(CharSetCvt::NewForPair(charSet, CharSetApi::Utf8));
        copy1.reset(CopyAsUtf8(f1, toUtf8.get(), e));
        // One converter serves both files, so state left by the first must not leak into the
        // second.
        if (toUtf8) toUtf8->ResetState();
        if (copy1) copy2.reset(CopyAsUtf8(f2, toUtf8.get(), e));
        // Covers a failure of either copy, as the second isn't attempted without the first. The
        // reason is already in e.
        if (!copy2) return;
        a = copy1.get();
        b = copy2.get();
        if (outputCharset > CharSetApi::Utf8)
            fromUtf8.reset(CharSetCvt::NewForPair(CharSetApi::Utf8, outputCharset));
    }

    DiffOptions options;
    if (flags)
        options.Parse(flags);
    else
        options.Parse(static_cast<const StrPtr*>(nullptr));

    // Where FileDiff writes: the output file, a temporary file to be
    // paged or converted, or standard output.
    std::unique_ptr<FileSys> temp;
    FILE* stream = stdout;
    // Conversion and paging both need the finished diff in a file, so it goes to a temporary one
    // first and the end of this method delivers it. Without either, FileDiff writes straight to
    // its destination.
    if (convert || pager)
    {
        temp.reset(FileSys::NewForType(FST_BINARY));
        if (!temp) return e->AddId(MsgClient::OpenFailed), void();
        temp->SetDeleteOnClose();
        if (!temp->NameTempInTempDir(e)) return;
        stream = fopen(temp->Path()->Text(), "wb");
        if (!stream) return FileSys::SysError(e, "open", *temp->Path(), errno);
    }
    else if (out)
    {
        stream = fopen(out->Path()->Text(), "wb");
        if (!stream) return FileSys::SysError(e, "open", *out->Path(), errno);
    }
    else
        fflush(stdout);

    FileDiff diff;
    diff.UseStream(stream);
    diff.Compare(a, b, options, e);
    if (e->GetSeverity() < E_WARN)
        diff.Write(options);
    else if (options.type == DiffOptions::Unified)
    {
        // The second file is missing or unreadable: show the first one
        // as deleted.
        Error shown;
        a->Open(FOM_READ, &shown);
        if (!shown.Test()) diff.WriteDeletedUnified(a, &shown);
        Error closing;
        a->Close(&closing);
    }
    // FileDiff has to finish its own output before the stream is flushed and closed below.
    diff.FinishOutput(e);
    if (stream != stdout)
    {
        // Buffered writes can fail as late as the flush or the close, so each is tested. fclose()
        // stands first in its expression because it must run even after an earlier failure.
        bool failed = fflush(stream) != 0 || ferror(stream);
        failed = fclose(stream) != 0 || failed;
        if (failed) FileSys::SysError(e, "write", temp ? *temp->Path() : *out->Path(), errno);
    }
    else
        fflush(stdout);
    if (!temp) return;

    // An output file takes precedence over a pager: with both present, the text goes to the file
    // and no pager starts.
    if (out)
    {
        FILE* o = fopen(out->Path()->Text(), "wb");
        if (!o) return FileSys::SysError(e, "open", *out->Path(), errno);
        CopyOut(*temp->Path(), o, fromUtf8.get(), e);
        if (fclose(o) != 0) FileSys::SysError(e, "write", *out->Path(), errno);
    }
    else if (pager && !fromUtf8)
    {
        // Without a converter, the temporary file already holds what the user should see, so the
        // pager opens it directly.
        CommandLine command = pagerCommand;
        command.AppendArg(*temp->Path());
        RunCommand(command, -1, e);
    }
    else if (pager)
    {
        // The pager reads the converted text from a second file.
        std::unique_ptr<FileSys> shown(FileSys::NewForType(FST_BINARY));
        if (!shown) return e->AddId(MsgClient::OpenFailed), void();
        shown->SetDeleteOnClose();
        if (!shown->NameTempInTempDir(e)) return;
        FILE* o = fopen(shown->Path()->Text(), "wb");
        if (!o) return FileSys::SysError(e, "open", *shown->Path(), errno);
        CopyOut(*temp->Path(), o, fromUtf8.get(), e);
        // Closed before the pager starts, so that it finds the complete text.
        fclose(o);
        CommandLine command = pagerCommand;
        command.AppendArg(*shown->Path());
        RunCommand(command, -1, e);
    }
    else
        CopyOut(*temp->Path(), stdout, fromUtf8.get(), e);
}

void ClientUser::MergeFiles(FileSys* base, FileSys* theirs, FileSys* yours, FileSys* result,
                            Error* e)
{
    CommandLine command;
    const char* program = nullptr;
    // The unicode merge program is used only when the result also has a nonzero character set,
    // whose name becomes its first argument. Otherwise DERERAD and then MERGE are tried, and
    // having neither is an error, as there is no built-in fallback here.
    if (FileSys::IsUnicodeType(result->GetType()) && result->GetContentCharSet() &&
        (program = Setting("DERERADUNICODE")))
    {
        command.AppendCommand(StrPtr(program));
        command.AppendArg(CharSetApi::NameOf(result->GetContentCharSet()));
    }
    else
    {
        if (!(program = Setting("DERERAD"))) program = Setting("MERGE");
        if (!program)
        {
            e->AddId(MsgClient::NoMerger);
            return;
        }
        command.AppendCommand(StrPtr(program));
    }
    // Merge programs depend on this order: base, theirs, yours, result.
    command.AppendArg(*base->Path());
    command.AppendArg(*theirs->Path());
    command.AppendArg(*yours->Path());
    command.AppendArg(*result->Path());
    RunCommand(command, -1, e);
}

int ClientUser::ResolveAction(ActionResolvePrompt* prompt, int preview, Error* e)
{
    return prompt->Resolve(preview, e);
}

int ClientUser::ResolveMerge(ClientMerge* merger, Error* e)
{
    return merger->Resolve(e);
}

void ClientUser::Help(const char* const* lines)
{
    PrintHelp(lines);
}

void ClientUser::PrintHelp(const char* const* lines)
{
    // The array has no count; a null pointer must end it.
    for (; *lines; ++lines)
    {
        fputs(*lines, stdout);
        fputc('\n', stdout);
    }
}

// The caller owns the object, as in DropEditFile(), and must allow for null.
FileSys* ClientUser::MakeFileSys(FileSysType type)
{
    return FileSys::NewForType(type);
}

ClientProgress* ClientUser::NewProgress(int /*type*/)
{
    return nullptr;
}

int ClientUser::HasProgressIndicator()
{
    return 0;
}

void ClientUser::OnFinished() {}

void ClientUser::SetOutputCharset(int charSet)
{
    outputCharset = charSet;
}

void ClientUser::KeepTempFiles()
{
    SignalCleanup::Global().Disable();
}

void ClientUser::SetQuiet()
{
    quiet = 1;
}

void ClientUserNULL::HandleError(Error* err)
{
    // Without a place to keep it, the error is dropped silently.
    if (!kept) return;
    *kept = *err;
    // Gives the copy texts of its own, so that it doesn't depend on those of err.
    kept->OwnTexts();
}

void ClientProgressText::Description(const StrPtr& text, int /*units*/)
{
    description.Set(text);
    fwrite(text.Text(), 1, size_t(text.Length()), stdout);
    fputc(' ', stdout);
    fflush(stdout);
    // A new description starts a fresh line of progress: with a width of 0, the first Update() has
    // nothing to erase.
    counter = 0;
    shownWidth = 0;
}

void ClientProgressText::Total(long t)
{
    total = t;
}

int ClientProgressText::Update(long position)
{
    // On every 40th call the description is written again from the start of the line. The width
    // then goes back to 0, because the cursor no longer stands behind the old text.
    if (++counter % 40 == 0)
    {
        // Now and then the whole line again, in case something else
        // wrote on it meanwhile.
        fputc('\r', stdout);
        fwrite(description.Text(), 1, size_t(description.Length()), stdout);
        fputc(' ', stdout);
        shownWidth = 0;
    }
    char text[64];
    static const char spinner[] = "|/-\\";
    int n;
    // With a total of 200, position 50 on the first call shows "25% /". A total of 0 or less can't
    // give a percentage, so the bare position is shown, which also avoids dividing by zero.
    if (total > 0)
        n = snprintf(text, sizeof text, "%ld%% %c", position * 100 / total, spinner[counter % 4]);
    else
        n = snprintf(text, sizeof text, "%ld %c", position, spinner[counter % 4]);
    // Steps back over the previous text, such as 5 characters for "25% /", so that the new one is
    // written over it.
    for (int i = 0; i < shownWidth; ++i)
        fputc('\b', stdout);
    fwrite(text, 1, size_t(n), stdout);
    shownWidth = n;
    fflush(stdout);
    return 0;
}

void ClientProgressText::Done(int how)
{
    // Only the spinner character is overwritten: "25% /" becomes "25% finishing", and the last
    // figure stays visible.
    if (shownWidth) fputc('\b', stdout);
    fputs(how == CPP_FAILED ? "failed!\n" : "finishing\n", stdout);
    fflush(stdout);
    shownWidth = 0;
}
