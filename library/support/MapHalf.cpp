/*
 * Compiles a mapping pattern into an array of typed elements and works on that array: it matches
 * paths, fills one pattern from another's bindings, orders and validates patterns, and finds what
 * two patterns have in common. Set builds the array, which the other methods walk up to its end
 * element. HeadCompare must have succeeded before Match, which relies on it for the literal
 * prefix. Match and Join bind wildcards as offsets into a text, and Expand needs that same text to
 * turn them back into strings.
 */
#include "MapHalf.h"

#include <algorithm>
#include <bitset>

#include "DebugTrace.h"
#include "Error.h"
#include "MapJoiner.h"
#include "MsgParse.h"
#include "Tunables.h"

namespace
{
using uchar = unsigned char;

// Sizes of the fixed stacks of open choices. When one is full, Match and Covers answer 0 and Join
// reports tooMany.
constexpr int kMatchDepth = 20;
constexpr int kCoverDepth = 20;
constexpr int kJoinFrames = 32;

// Literal bytes of a match or a join: equal, or the same ASCII letter
// when caseMode folds for matching.
bool SameByte(uchar a, uchar b)
{
    // The two cases of an ASCII letter differ only in bit 0x20 ('A' is 0x41, 'a' is 0x61), so most
    // unequal bytes are settled without the call.
    return a == b || ((a ^ b) == 0x20 && StrPtr::CharEqual(a, b));
}
// Bytes of the prefix and suffix checks and of the ordering, which fold
// in every mode but 0.
bool LooseByte(uchar a, uchar b)
{
    return a == b || StrPtr::CharCompare(a, b) == 0;
}

// Keeps the number within a signed char: without the limit, the 109th "..." of a pattern would be
// 128 and turn negative.
signed char Param(int n)
{
    return static_cast<signed char>(std::min(n, 127));
}
} // namespace

int MapHalf::DebugLevel()
{
    return Tunables::Get(DT_MAP);
}

// The upper limit of 10 fits the ten digits Join has for the wildcards it generates.
int MapHalf::MaxWild()
{
    return std::clamp(Tunables::Get(T_MAP_MAXWILD), 1, 10);
}

void MapHalf::Set(const StrPtr& t)
{
    text.Set(t);
    delete[] chars;
    const int n = text.Length();
    // No element takes less than one byte of text, so n elements and the end element suffice.
    chars = new MapChar[n + 1];

    const uchar* p = reinterpret_cast<const uchar*>(text.Text());
    MapChar* c = chars;
    int stars = 0, dots = 0;
    for (int i = 0; i < n; ++c)
    {
        if (p[i] == '%' && i + 2 < n && p[i + 1] == '%' && p[i + 2] >= '0' && p[i + 2] <= '9')
        {
            *c = {'%', Param(p[i + 2] - '0'), cPERC};
            i += 3;
        }
        else if (p[i] == '.' && i + 2 < n && p[i + 1] == '.' && p[i + 2] == '.')
        {
            *c = {'.', Param(20 + dots++), cDOTS};
            i += 3;
        }
        else if (p[i] == '*')
        {
            *c = {'*', Param(10 + stars++), cSTAR};
            ++i;
        }
        else
        {
            *c = {p[i], 0, p[i] == '/' ? cSLASH : cCHAR};
            ++i;
        }
    }
    *c = {0, 0, cEOS};
    end = c;

    fixedLen = 0;
    while (chars[fixedLen].IsFixed())
        ++fixedLen;
    isWild = chars[fixedLen].type != cEOS;
    suffix = end;
    while (suffix > chars && suffix[-1].IsFixed())
        --suffix;
    wildCount = 0;
    for (const MapChar* w = chars; w < end; ++w)
        wildCount += w->IsWild();
}

// Compares the path with the literal prefix from *pos on; the bytes before *pos are taken as equal
// already. Leaves in *pos where it stopped. The result is negative when the path sorts before the
// prefix, positive when after, and 0 when the whole prefix agrees.
int MapHalf::HeadCompare(const StrPtr& path, int* pos) const
{
    const uchar* p = reinterpret_cast<const uchar*>(path.Text());
    const int n = path.Length();
    int m = *pos;
    for (; m < fixedLen && m < n; ++m)
    {
        if (chars[m].c == p[m]) continue;
        int r = StrPtr::CharCompare(chars[m].c, p[m]);
        if (r)
        {
            *pos = m;
            // r orders the pattern against the path; the caller wants it the other way round.
            return -r;
        }
    }
    *pos = m;
    // A path that ends inside the prefix sorts before it.
    return n < fixedLen ? -1 : 0;
}

int MapHalf::Match(const StrPtr& path, MapParams& params) const
{
    const uchar* p = reinterpret_cast<const uchar*>(path.Text());
    const int n = path.Length();
    if (n < fixedLen) return 0;

    // The trailing literals decide most misses cheaply.
    if (isWild)
    {
        // Prefix and suffix may both fit and still overlap, as "ab*ba" does on "aba"; the walk
        // below refuses that.
        if (n < end - suffix) return 0;
        const uchar* q = p + n;
        for (const MapChar* c = end; c > suffix;)
        {
            --c;
            --q;
            if (!LooseByte(c->c, *q)) return 0;
        }
    }

    // In mode 2 the prefix was only compared folded: check it exactly.
    const MapChar* c = chars + fixedLen;
    int off = fixedLen;
    if (caseMode.load(std::memory_order_relaxed) == 2)
    {
        c = chars;
        off = 0;
    }

    // Each wildcard takes all it may and gives back one byte at a time,
    // the newest first.
    struct Back
    {
        // The pattern element to go on with after the wildcard.
        const MapChar* resume;
        MapParam* slot;
        // The take shrinks from end towards start; the empty take is the last one tried.
        int start;
        int end;
    } stack[kMatchDepth];
    int depth = 0;

    for (;;)
    {
        if (c->IsFixed())
        {
            while (c->IsFixed() && off < n && SameByte(p[off], c->c))
            {
                ++c;
                ++off;
            }
            // The literal run is through. Otherwise a byte differed or the path ended, and the
            // walk falls to the loop that shortens a wildcard.
            if (!c->IsFixed()) continue;
        }
        else if (c->IsWild())
        {
            if (depth == kMatchDepth) return 0; // more wildcards on one alignment than we track
            int start = off;
            if (c->type == cDOTS)
                off = n;
            else
                while (off < n && p[off] != '/')
                    ++off;
            MapParam* slot = &params[c->param];
            *slot = {start, off};
            // For "*.c" on "a.c.c" the star first takes all five bytes, then gives back two, and
            // matches with the slice {0, 3}, "a.c".
            stack[depth++] = {c + 1, slot, start, off};
            ++c;
            continue;
        }
        else if (off == n)
        {
            return 1;
        }

        // Reached when the current alignment failed: the newest wildcard gives back a byte, and
        // one with nothing left to give is dropped in favour of the one before it.
        for (;;)
        {
            if (!depth) return 0;
            Back& b = stack[depth - 1];
            if (--b.end >= b.start)
            {
                *b.slot = {b.start, b.end};
                c = b.resume;
                off = b.end;
                break;
            }
            --depth;
        }
    }
}

int MapHalf::MatchText(const StrPtr& pattern, const StrPtr& path)
{
    MapHalf half(pattern);
    MapParams params;
    int pos = 0;
    // HeadCompare has to come first, because Match alone does not look at the prefix in most
    // modes.
    return half.HeadCompare(path, &pos) == 0 && half.Match(path, params);
}

// Copies this pattern's literals and puts the slice of from with the same number in place of each
// wildcard. "//b/..." with slice {4, 9} of "//a/x/y.c" gives "//b/x/y.c". from must not lie in
// out, which is cleared before from is read.
void MapHalf::Expand(const StrPtr& from, StrBuf& out, const MapParams& params) const
{
    const int debug = DebugLevel();
    if (debug >= 6) DebugTrace::Printf("Expand %s\n", text.Text());
    out.Clear();
    const int n = from.Length();
    for (const MapChar* c = chars; c->type != cEOS; ++c)
    {
        if (!c->IsWild())
        {
            out.Extend(static_cast<char>(c->c));
            continue;
        }
        // Clamped: a slot the source never bound reads as empty.
        const MapParam& s = params[c->param];
        int a = std::clamp(s.start, 0, n);
        int b = std::clamp(s.end, a, n);
        if (debug >= 6)
            DebugTrace::Printf("... %d %p to '%.*s'\n", c->param, static_cast<const void*>(&s),
                               b - a, from.Text() + a);
        out.Append(from.Text() + a, b - a);
    }
    out.Terminate();
    if (debug >= 6) DebugTrace::Printf("Expanded to %s\n", out.Text());
}

// A literal sorts after a wildcard or the end at the same place, so "//a/b" comes after "//a/...".
// Where both have a wildcard or end, the rest is not looked at and the result is 0.
int MapHalf::SortCompare(const MapHalf& other) const
{
    for (const MapChar *a = chars, *b = other.chars;; ++a, ++b)
    {
        const bool af = a->IsFixed(), bf = b->IsFixed();
        if (af && bf)
        {
            if (a->c == b->c) continue;
            if (int r = StrPtr::CharCompare(a->c, b->c)) return r;
            continue;
        }
        if (af) return 1;
        if (bf) return -1;
        return 0;
    }
}

int MapHalf::SharedPrefix(const MapHalf& other) const
{
    // Stops where the other's prefix stops too: a wildcard's byte is not a
    // literal of the same value.
    int i = 0;
    while (i < fixedLen && other.chars[i].IsFixed() && LooseByte(chars[i].c, other.chars[i].c))
        ++i;
    return i;
}

// 0 when one literal prefix begins the other, as "//a/" does "//a/b", and not only when they are
// the same.
int MapHalf::PrefixCompare(const MapHalf& other) const
{
    const int n = std::min(fixedLen, other.fixedLen);
    for (int i = 0; i < n; ++i)
    {
        if (chars[i].c == other.chars[i].c) continue;
        if (int r = StrPtr::CharCompare(chars[i].c, other.chars[i].c)) return r;
    }
    return 0;
}

// 1 shows that no path can match both patterns. 0 shows nothing: the literals before the last
// wildcards just do not rule it out.
int MapHalf::SuffixDiffers(const MapHalf& other) const
{
    const MapChar *a = end, *b = other.end;
    while (a > suffix && b > other.suffix)
    {
        --a;
        --b;
        if (!LooseByte(a->c, b->c)) return 1;
    }
    return 0;
}

int MapHalf::Covers(const MapHalf& other) const
{
    struct Pending
    {
        const MapChar* resume; // this pattern's element after the wildcard
        const MapChar* taken;  // the other's element after what it took
        const MapChar* from;   // where it started taking
    } stack[kCoverDepth];
    int depth = 0;
    const MapChar* t = chars;
    const MapChar* o = other.chars;

    for (;;)
    {
        if (t->IsFixed())
        {
            // Exact in every case mode: letters that differ in case count as not covered.
            if (o->type == t->type && o->c == t->c)
            {
                ++t;
                ++o;
                continue;
            }
        }
        else if (t->IsWild())
        {
            if (depth == kCoverDepth) return 0; // not shown to cover: the line is kept
            const MapChar* from = o;
            if (t->type == cDOTS)
                while (o->type != cEOS)
                    ++o;
            else
                while (o->type == cCHAR || o->type == cSTAR || o->type == cPERC)
                    ++o;
            stack[depth++] = {t + 1, o, from};
            ++t;
            continue;
        }
        else if (o->type == cEOS)
        {
            return 1;
        }

        for (;;)
        {
            if (!depth) return 0;
            Pending& p = stack[depth - 1];
            // Gives back one element of the other pattern, a whole wildcard at a time, until
            // nothing is taken.
            if (p.taken > p.from)
            {
                --p.taken;
                t = p.resume;
                o = p.taken;
                break;
            }
            --depth;
        }
    }
}

int MapHalf::CheckWildCount(Error& e) const
{
    if (wildCount <= MaxWild()) return 1;
    e.AddId(MsgParse::TooManyWildCombinations);
    return 0;
}

int MapHalf::ValidateOne(Error& e) const
{
    std::bitset<128> used;
    for (const MapChar* c = chars; c->type != cEOS; ++c)
    {
        // The dots are numbered from 20, so 23 is the fourth "...": three are allowed.
        if (c->type == cDOTS && c->param > 22)
        {
            e.AddId(MsgParse::TooManyDots) << text;
            return 0;
        }
        // The stars are numbered from 10, so 20 is the eleventh.
        if (c->type == cSTAR && c->param >= 20)
        {
            e.AddId(MsgParse::TooManyStars) << text;
            return 0;
        }
        // Stars differ in number by construction, so a repeat here is a %%n used twice.
        if (c->type == cPERC || c->type == cSTAR)
        {
            if (used[c->param])
            {
                e.AddId(MsgParse::DuplicateWildcards) << text;
                return 0;
            }
            used[c->param] = true;
        }
        if (c->IsWild() && c - chars >= 2 && c[-1].IsWild())
        {
            e.AddId(MsgParse::Juxtaposed) << text;
            return 0;
        }
    }
    return CheckWildCount(e);
}

void MapHalf::Validate(const MapHalf* other, Error& e) const
{
    if (!ValidateOne(e) || !other || !other->ValidateOne(e)) return;
    auto params = [](const MapHalf& h)
    {
        std::bitset<128> set;
        for (const MapChar* c = h.chars; c->type != cEOS; ++c)
            if (c->IsWild()) set[c->param] = true;
        return set;
    };
    if (params(*this) != params(*other))
        e.AddId(MsgParse::IncompatibleWildcards) << text << other->text;
}

// The intersection walk. States: 0 aligned, 1 A's wildcard takes B's
// elements, 2 B's wildcard takes A's elements.
namespace
{
// The WILD actions open a wildcard with an empty slice, the NEXT ones let it take one more
// literal, and the STAR ones bind wildcards of both sides to one generated wildcard.
enum JoinAction : unsigned char
{
    MATCH,
    LHS_WILD,
    LHS_NEXT,
    RHS_WILD,
    RHS_NEXT,
    BOTH_STAR,
    LHS_STAR,
    RHS_STAR,
    MISS,
    OK
};

// Indexed by JoinAction, so both lists must keep the same order.
const char* const kActionNames[] = {"MATCH",     "LHS-WILD", "LHS-NEXT", "RHS-WILD", "RHS-NEXT",
                                    "BOTH-STAR", "LHS-STAR", "RHS-STAR", "MISS",     "OK"};

// [state][A's kind][B's kind]; entries for kinds that cannot occur in a
// state are MISS and never read.
constexpr JoinAction kActions[3][6][6] = {
    {
        {OK, MISS, MISS, RHS_WILD, RHS_WILD, RHS_WILD},
        {MISS, MATCH, MISS, RHS_WILD, RHS_WILD, RHS_WILD},
        {MISS, MISS, MATCH, RHS_WILD, RHS_WILD, RHS_WILD},
        {LHS_WILD, LHS_WILD, LHS_WILD, BOTH_STAR, BOTH_STAR, BOTH_STAR},
        {LHS_WILD, LHS_WILD, LHS_WILD, BOTH_STAR, BOTH_STAR, BOTH_STAR},
        {LHS_WILD, LHS_WILD, LHS_WILD, BOTH_STAR, BOTH_STAR, BOTH_STAR},
    },
    {
        {MISS, MISS, MISS, MISS, MISS, MISS},
        {MISS, MISS, MISS, MISS, MISS, MISS},
        {MISS, MISS, MISS, MISS, MISS, MISS},
        {MISS, LHS_NEXT, MISS, LHS_STAR, LHS_STAR, LHS_STAR},
        {MISS, LHS_NEXT, MISS, LHS_STAR, LHS_STAR, LHS_STAR},
        {MISS, LHS_NEXT, LHS_NEXT, LHS_STAR, LHS_STAR, LHS_STAR},
    },
    {
        {MISS, MISS, MISS, MISS, MISS, MISS},
        {MISS, MISS, MISS, RHS_NEXT, RHS_NEXT, RHS_NEXT},
        {MISS, MISS, MISS, MISS, MISS, RHS_NEXT},
        {MISS, MISS, MISS, RHS_STAR, RHS_STAR, RHS_STAR},
        {MISS, MISS, MISS, RHS_STAR, RHS_STAR, RHS_STAR},
        {MISS, MISS, MISS, RHS_STAR, RHS_STAR, RHS_STAR},
    },
};

// A choice to come back to: the positions, state and count to resume with, and the slots to put
// back.
struct JoinFrame
{
    const MapChar* a;
    const MapChar* b;
    MapParam* slot;
    int state;
    // Wildcards generated so far; restoring it lets each branch number its own from there.
    int n;
    // The slots as they stood. A pair of wildcards bound together gets
    // two frames; the one resumed last must undo what the other's branch
    // did to its partner's slot. Saving the own slot too keeps a pattern
    // that names one wildcard twice from leaving a stale slice for the cut.
    MapParam saved;
    // The other side's slot when two wildcards were bound together, else null.
    MapParam* partner;
    MapParam partnerSaved;
};

void AppendPattern(StrBuf& out, const MapHalf& h, const MapChar* at, char marker)
{
    for (const MapChar* c = h.Chars();; ++c)
    {
        // Tested before the end element returns, so a position at the end of the pattern is marked
        // too.
        if (c == at) out.Extend(marker);
        switch (c->type)
        {
        case cEOS:
            return;
        case cPERC:
            out << "%%";
            out.Extend(static_cast<char>('0' + c->param));
            break;
        case cSTAR:
            out.Extend('*');
            break;
        case cDOTS:
            out << "...";
            break;
        default:
            out.Extend(static_cast<char>(c->c));
        }
    }
}

void TraceStep(const MapHalf& A, const MapHalf& B, const MapChar* a, const MapChar* b, int state,
               int frames, JoinAction action)
{
    StrBuf line;
    line << "(";
    // '=' marks the side whose wildcard is taking, '-' a plain position.
    AppendPattern(line, A, a, state == 1 ? '=' : '-');
    line << ") (";
    AppendPattern(line, B, b, state == 2 ? '=' : '-');
    line.Terminate();
    DebugTrace::Printf("%s) %d-> %s\n", line.Text(), frames, kActionNames[action]);
}

void TraceFrames(const JoinFrame* frames, int count, const StrBuf& J)
{
    for (int i = 0; i < count; ++i)
    {
        const MapParam& s = *frames[i].slot;
        int a = std::clamp(s.start, 0, J.Length());
        int b = std::clamp(s.end, a, J.Length());
        // The width a indents the slice so that it stands over its own place in the row of stars
        // printed last.
        DebugTrace::Printf("\t\t\t\t%p %*s\"%.*s\"\n", static_cast<const void*>(&s), a, "", b - a,
                           J.Text() + a);
    }
    StrBuf stars;
    for (int i = 0; i < J.Length(); ++i)
        stars.Extend('*');
    stars.Terminate();
    DebugTrace::Printf("\t\t\t\t%p  %s\n", static_cast<const void*>(&J), stars.Text());
}
} // namespace

void MapHalf::Join(const MapHalf& other, MapJoiner& joiner) const
{
    const MapHalf& A = *this;
    const MapHalf& B = other;
    const int debug = DebugLevel();
    if (debug >= 4) DebugTrace::Printf("--- '%s','%s' ----\n", A.text.Text(), B.text.Text());

    // The shared fixed prefix is compared once, from its end, where paths
    // under one root differ first.
    const int m = std::min(A.fixedLen, B.fixedLen);
    for (int i = m; i-- > 0;)
        if (!SameByte(A.chars[i].c, B.chars[i].c)) return;

    StrBuf& J = joiner;
    J.Clear();
    const int maxWild = MaxWild();
    const MapChar* a = A.chars + m;
    const MapChar* b = B.chars + m;
    int state = 0;
    int n = 0;
    JoinFrame frames[kJoinFrames];
    int count = 0;

    // A walk that would need more frames than there are gives up like an
    // intersection with too many wildcards: the caller must not take a
    // partial answer for a whole one.
    auto push = [&](const MapChar* fa, const MapChar* fb, MapParam& slot, int st,
                    MapParam* partner = nullptr)
    {
        if (count == kJoinFrames) return false;
        frames[count++] = {fa, fb, &slot, st, n, slot, partner, partner ? *partner : MapParam{}};
        return true;
    };
    // A generated wildcard; the tenth takes digit 0, since "%%10" would
    // read back as %%1 followed by a literal '0'.
    auto generate = [&](const MapChar* wa, const MapChar* wb)
    {
        // Only two "..." can share text with slashes in it; with a '*' or %%n on either side the
        // result is confined to one component.
        if (wa->type == cDOTS && wb->type == cDOTS)
            J << "...";
        else
        {
            J << "%%";
            J.Extend(static_cast<char>('0' + (n + 1) % 10));
        }
        ++n;
    };

    for (;;)
    {
        // In the taking states the table lets "..." take a slash and answers MISS for the other
        // wildcards, which must end there.
        JoinAction action = kActions[state][a->type][b->type];
        // The table compares kinds only; the bytes of two literals are compared here.
        if (action == MATCH && !SameByte(a->c, b->c)) action = MISS;
        if (debug >= 4) TraceStep(A, B, a, b, state, count, action);

        bool ok = true;
        switch (action)
        {
        case MATCH:
            ++a;
            ++b;
            break;
        case LHS_WILD:
        {
            MapParam& s = joiner.paramsA[a->param];
            s = {J.Length(), J.Length()};
            // The empty take is tried first. The frame comes back in state 1, where the wildcard
            // takes B's next element.
            ok = push(a, b, s, 1);
            ++a;
            state = 0;
            break;
        }
        case RHS_WILD:
        {
            MapParam& s = joiner.paramsB[b->param];
            s = {J.Length(), J.Length()};
            ok = push(a, b, s, 2);
            ++b;
            state = 0;
            break;
        }
        case LHS_NEXT:
        {
            MapParam& s = joiner.paramsA[a->param];
            J.Extend(static_cast<char>(b->c));
            s.end = J.Length();
            ++b;
            // Tries to end A's wildcard after each literal it takes. When B has a wildcard next,
            // the pairing comes instead; its generated wildcard may stand for nothing, so that
            // case is not lost.
            if (kActions[1][a->type][b->type] != LHS_STAR)
            {
                ok = push(a, b, s, 1);
                ++a;
                state = 0;
            }
            break;
        }
        case RHS_NEXT:
        {
            MapParam& s = joiner.paramsB[b->param];
            J.Extend(static_cast<char>(a->c));
            s.end = J.Length();
            ++a;
            // The mirror image of the test in LHS_NEXT, with B's wildcard taking from A.
            if (kActions[2][a->type][b->type] != RHS_STAR)
            {
                ok = push(a, b, s, 2);
                ++b;
                state = 0;
            }
            break;
        }
        case BOTH_STAR:
        case LHS_STAR:
        case RHS_STAR:
        {
            MapParam& sa = joiner.paramsA[a->param];
            MapParam& sb = joiner.paramsB[b->param];
            // A wildcard that was already taking keeps its start, so the text it took earlier
            // stays in its slice.
            if (action != LHS_STAR) sa.start = J.Length();
            if (action != RHS_STAR) sb.start = J.Length();
            generate(a, b);
            sa.end = sb.end = J.Length();
            // The frame pushed last is resumed first, so this order also sets the order in which
            // intersections reach Insert.
            if (action == RHS_STAR)
                ok = push(a + 1, b, sb, 2, &sa) && push(a, b + 1, sa, 1, &sb);
            else
                ok = push(a, b + 1, sa, 1, &sb) && push(a + 1, b, sb, 2, &sa);
            ++a;
            ++b;
            state = 0;
            break;
        }
        case OK:
            // Ends the whole walk, not just this branch; intersections inserted before it stay
            // with the joiner.
            if (n > maxWild)
            {
                joiner.tooMany = 1;
                return;
            }
            J.Terminate();
            joiner.Insert();
            break;
        case MISS:
            break;
        }

        if (!ok)
        {
            joiner.tooMany = 1;
            return;
        }
        // A finished intersection backtracks just like a miss, because other alignments may give
        // more. The walk is over when no frame is left.
        if (action == MISS || action == OK)
        {
            if (!count) return;
            const JoinFrame& f = frames[--count];
            a = f.a;
            b = f.b;
            state = f.state;
            n = f.n;
            *f.slot = f.saved;
            if (f.partner) *f.partner = f.partnerSaved;
            // A frame is pushed with its slot's end at the current length of J, so the saved end
            // tells where to cut off what the abandoned branch added.
            if (J.Length() > f.saved.end) J.SetLength(f.saved.end);
        }
        if (debug >= 4) TraceFrames(frames, count, J);
    }
}
