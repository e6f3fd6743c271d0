/*
 * Splits form text into tags and values with a state machine driven by a table. Next looks up the
 * current state and the class of the current byte, takes the new state, then carries out the
 * action, until an action returns a token. State and cursor persist between calls, so each call
 * goes on where the last one stopped. Line mode returns the values one by one, while block mode
 * gathers an indented text into a single value.
 */
#include "SpecTokenizer.h"

#include <cstring>

#include "DebugTrace.h"
#include "Error.h"
#include "MsgParse.h"
#include "StrBuf.h"
#include "Tunables.h"

namespace
{
// The order gives the columns of kTable and the entries of kClassNames; all three must change
// together.
enum Class
{
    C_SP,
    C_NL,
    C_COLON,
    C_HASH,
    C_QUOTE,
    C_ANY,
    C_EOS,
    C_COUNT
};

// The order gives the rows of kTable and the entries of kStateNames. States with a small t in
// their printed name read values by line, those with b read a block: after the tag, within a
// value, at the start of a line, and after its indentation. QUOTE2 is quoted text that has run
// past its first line.
enum State
{
    S_START,
    S_TAG,
    S_TTAGV,
    S_TVAL,
    S_TLOOK,
    S_TIND,
    S_QUOTE,
    S_QUOTE2,
    S_BTAGV,
    S_BVAL,
    S_BLOOK,
    S_BIND,
    S_COUNT
};

// The order must match kActionNames, which the trace indexes by action.
enum Action
{
    A_EOS,
    A_ADVANCE,
    A_ADVANCE_BLANK,
    A_COMMENT,
    A_DONE_VALUES,
    A_ERROR,
    A_NO_ENDQUOTE,
    A_ADD_NEWLINE,
    A_SAVE_START_AFTER_ADVANCE,
    A_SAVE_EOL,
    A_SAVE_START,
    A_RETURN_TAG,
    A_RETURN_VALUE,
    A_APPEND_LINE,
    A_APPEND_LINE_NL,
};

const char* const kClassNames[C_COUNT] = {"sp", "nl", ":", "#", "\"", "*", "EOS"};
const char* const kStateNames[S_COUNT] = {"START", "TAG",    "tTAGV", "tVAL", "tLOOK", "tIND",
                                          "QUOTE", "QUOTE2", "bTAGV", "bVAL", "bLOOK", "bIND"};
const char* const kActionNames[] = {"EOS",          "advance",     "advance blank",
                                    "comment",      "done values", "error",
                                    "no endquote",  "add newline", "save start after advance",
                                    "save eol",     "save start",  "return tag",
                                    "return value", "append line", "append line + nl"};

struct Transition
{
    unsigned char state;
    unsigned char action;
};

// Columns: sp, nl, ':', '#', '"', any other byte, end of text.
const Transition kTable[S_COUNT][C_COUNT] = {
    // START
    {{S_START, A_ADVANCE},
     {S_START, A_ADVANCE},
     {S_START, A_ERROR},
     {S_START, A_COMMENT},
     {S_TAG, A_SAVE_START},
     {S_TAG, A_SAVE_START},
     {S_START, A_EOS}},
    // TAG
    {{S_START, A_ERROR},
     {S_START, A_ERROR},
     {S_TTAGV, A_RETURN_TAG},
     {S_START, A_ERROR},
     {S_TAG, A_ADVANCE},
     {S_TAG, A_ADVANCE},
     {S_START, A_ERROR}},
    // tTAGV
    {{S_TTAGV, A_ADVANCE},
     {S_TLOOK, A_ADVANCE},
     {S_TVAL, A_SAVE_START},
     {S_TTAGV, A_COMMENT},
     {S_QUOTE, A_SAVE_START},
     {S_TVAL, A_SAVE_START},
     {S_START, A_ERROR}},
    // tVAL
    {{S_TVAL, A_ADVANCE_BLANK},
     {S_TLOOK, A_RETURN_VALUE},
     {S_TVAL, A_ADVANCE},
     {S_TLOOK, A_RETURN_VALUE},
     {S_QUOTE, A_ADVANCE},
     {S_TVAL, A_ADVANCE},
     {S_TLOOK, A_RETURN_VALUE}},
    // tLOOK
    {{S_TIND, A_SAVE_START_AFTER_ADVANCE},
     {S_TLOOK, A_ADD_NEWLINE},
     {S_START, A_ERROR},
     {S_TLOOK, A_COMMENT},
     {S_START, A_DONE_VALUES},
     {S_START, A_DONE_VALUES},
     {S_START, A_DONE_VALUES}},
    // tIND
    {{S_TIND, A_SAVE_START_AFTER_ADVANCE},
     {S_TLOOK, A_ADD_NEWLINE},
     {S_TVAL, A_ADVANCE},
     {S_TLOOK, A_COMMENT},
     {S_QUOTE, A_ADVANCE},
     {S_TVAL, A_ADVANCE},
     {S_START, A_ERROR}},
    // QUOTE
    {{S_QUOTE, A_ADVANCE},
     {S_QUOTE2, A_SAVE_EOL},
     {S_QUOTE, A_ADVANCE},
     {S_QUOTE, A_ADVANCE},
     {S_TVAL, A_ADVANCE},
     {S_QUOTE, A_ADVANCE},
     {S_QUOTE2, A_SAVE_EOL}},
    // QUOTE2
    {{S_QUOTE2, A_ADVANCE},
     {S_QUOTE2, A_ADVANCE},
     {S_QUOTE2, A_ADVANCE},
     {S_QUOTE2, A_ADVANCE},
     {S_TVAL, A_ADVANCE},
     {S_QUOTE2, A_ADVANCE},
     {S_QUOTE, A_NO_ENDQUOTE}},
    // bTAGV
    {{S_BTAGV, A_ADVANCE},
     {S_BLOOK, A_ADVANCE},
     {S_BVAL, A_SAVE_START},
     {S_BVAL, A_SAVE_START},
     {S_BVAL, A_SAVE_START},
     {S_BVAL, A_SAVE_START},
     {S_START, A_ERROR}},
    // bVAL
    {{S_BVAL, A_ADVANCE},
     {S_BLOOK, A_APPEND_LINE},
     {S_BVAL, A_ADVANCE},
     {S_BVAL, A_ADVANCE},
     {S_BVAL, A_ADVANCE},
     {S_BVAL, A_ADVANCE},
     {S_BLOOK, A_APPEND_LINE_NL}},
    // bLOOK
    {{S_BIND, A_SAVE_START_AFTER_ADVANCE},
     {S_BLOOK, A_ADD_NEWLINE},
     {S_START, A_ERROR},
     {S_BLOOK, A_COMMENT},
     {S_START, A_DONE_VALUES},
     {S_START, A_DONE_VALUES},
     {S_START, A_DONE_VALUES}},
    // bIND
    {{S_BIND, A_ADVANCE},
     {S_BLOOK, A_ADD_NEWLINE},
     {S_BVAL, A_ADVANCE},
     {S_BVAL, A_ADVANCE},
     {S_BVAL, A_ADVANCE},
     {S_BVAL, A_ADVANCE},
     {S_START, A_ERROR}},
};

// The class of every byte, looked up instead of tested.
constexpr struct ClassTable
{
    unsigned char of[256];
    constexpr ClassTable() : of()
    {
        for (unsigned char& c : of)
            c = C_ANY;
        // A carriage return counts as a blank, so the trimming of line values also removes it from
        // "\r\n" endings.
        of[' '] = of['\t'] = of['\r'] = C_SP;
        of['\n'] = C_NL;
        of[':'] = C_COLON;
        of['#'] = C_HASH;
        of['"'] = C_QUOTE;
        of[0] = C_EOS;
    }
} kClasses;

int ClassOf(char c)
{
    // Plain char may be signed, and without the cast a byte above 127 could become a negative
    // index.
    return kClasses.of[static_cast<unsigned char>(c)];
}

// Empty lines in a block are held back until another line follows. Those between lines are thus
// kept, while those at the end of the block never reach the value.
void AppendNewlines(StrBuf& out, int& pending)
{
    for (; pending > 0; --pending)
        out.Append("\n", 1);
}
} // namespace

SpecTokenizer::SpecTokenizer(const char* text) : cursor(text ? text : ""), cls(ClassOf(*cursor)) {}

void SpecTokenizer::Step()
{
    // cls must always be the class of the byte at cursor; whatever moves the cursor has to renew
    // it.
    if (cls == C_EOS) return; // never past the terminator
    if (*cursor == '\n') ++line;
    cls = ClassOf(*++cursor);
}

int SpecTokenizer::Next(int mode, StrBuf& out, Error* e)
{
    // s marks the start of the token and p the place just behind its end. Both are local, so a
    // token must be completed within one call.
    const char* s = cursor;
    const char* p = cursor;
    if (mode == kBlock)
    {
        out.Clear();
        pendingNewlines = 0;
        // The tag was returned before the caller knew which mode its field needs, so the switch to
        // the block states happens here.
        if (state == S_TTAGV) state = S_BTAGV;
    }
    // Tracing turns the shortcuts below off, so that the transition of each byte is printed.
    bool trace = Tunables::Get(DT_SPEC) >= 5;

    for (;;)
    {
        // A value's run of plain bytes goes in one step: the table would
        // only advance over them, and none of them ends a line.
        if (!trace && state == S_TVAL)
        {
            // The run ends at a newline, comment, quote or the end; its
            // value ends at its last byte that is not blank.
            const char* end = cursor + std::strcspn(cursor, "\n#\"");
            const char* last = end;
            while (last > cursor && ClassOf(last[-1]) == C_SP)
                --last;
            // A run of nothing but blanks leaves p alone, so after a closing quote the value still
            // ends at that quote.
            if (last > cursor) p = last;
            cursor = end;
            cls = ClassOf(*cursor);
        }
        else if (!trace && state == S_BVAL && cls != C_NL && cls != C_EOS)
        {
            // Inside a block, '#' and quotes are ordinary text, and only a newline or the end
            // stops the run.
            cursor += std::strcspn(cursor, "\n");
            p = cursor;
            cls = ClassOf(*cursor);
        }
        const Transition& t = kTable[state][cls];
        if (trace)
            DebugTrace::Printf("x[%s][%s] -> %s\n", kStateNames[state], kClassNames[cls],
                               kActionNames[t.action]);
        // The state is set before the action, because several actions return and the next call
        // must find it ready.
        state = t.state;

        switch (t.action)
        {
        case A_EOS:
            return kEnd;
        case A_ADVANCE:
            Step();
            p = cursor;
            break;
        case A_ADVANCE_BLANK:
            // p stays behind, so blanks count only if more of the value follows: "a b  " yields "a
            // b".
            Step();
            break;
        case A_COMMENT:
            while (cls != C_NL && cls != C_EOS)
                Step();
            break;
        case A_DONE_VALUES:
            // The cursor stays on the first byte of the next tag. In block mode this is where the
            // gathered text is handed over, even when it is empty.
            return mode == kLines ? kValuesDone : kValue;
        case A_ERROR:
            out.Set(s, int(p - s));
            if (e) e->AddId(MsgParse::SyntaxError) << out;
            // kEnd is also the normal end of the text, so only e tells the two apart.
            return kEnd;
        case A_NO_ENDQUOTE:
            // The message quotes the text only up to the end of the line on which the quote
            // opened, not everything swallowed since.
            out.Set(s, int(endOfLine - s));
            if (e) e->AddId(MsgParse::NoEndQuote) << out;
            return kEnd;
        case A_ADD_NEWLINE:
            Step();
            if (mode == kBlock) ++pendingNewlines;
            break;
        case A_SAVE_START_AFTER_ADVANCE:
            Step();
            // Repeated for each blank in line mode, this drops the whole indentation. A block
            // takes this action for the first blank only, so "\t  x" keeps its two spaces.
            s = p = cursor;
            break;
        case A_SAVE_EOL:
            endOfLine = cursor;
            break;
        case A_SAVE_START:
            s = cursor;
            Step();
            p = cursor;
            break;
        case A_RETURN_TAG:
            out.Set(s, int(p - s));
            Step();
            return kTag;
        case A_RETURN_VALUE:
            // The newline or '#' is not consumed; the next call handles it. The line number
            // therefore still fits if the caller rejects the value.
            out.Set(s, int(p - s));
            return kValue;
        case A_APPEND_LINE:
            // Stepping first puts the newline inside the appended range.
            Step();
            AppendNewlines(out, pendingNewlines);
            out.Append(s, int(cursor - s));
            break;
        case A_APPEND_LINE_NL:
            AppendNewlines(out, pendingNewlines);
            out.Append(s, int(cursor - s));
            // The text ended without a newline, so one is added and the last line of a block ends
            // like the others.
            out.Append("\n", 1);
            break;
        }

        if (mode == kBlock && state == S_TTAGV) state = S_BTAGV;
    }
}

void SpecTokenizer::ReportLine(Error* e) const
{
    // Gives the line the cursor has reached, so it has to be called before any further Next.
    if (e) e->AddId(MsgParse::ErrorAtLine) << line;
}
