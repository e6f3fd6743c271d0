/*
 * Keeps the program's numeric settings in one static table, reached by index or by a linear search
 * for the name. Text passes from SetList or SetText through ParseScaled to Set, which fits the
 * number to the row's bounds and stores it. The first Set of a row saves the value it replaces,
 * and unsetting puts that back. The row order is fixed by the T_ indices, with the debug levels in
 * the first DT_COUNT rows. Fields are atomic but relaxed: a single value is read whole, yet a
 * row's fields do not change together.
 */
#include "Tunables.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "StrBuf.h"

// Rows the program never reads carry neutral bounds: they exist so that
// they can be named, set and listed.
constinit Tunables::Row Tunables::rows[] = {
    {"db", -1, -1, 10, 1, 1},
    {"diff", -1, -1, 10, 1, 1},
    {"dm", -1, -1, 10, 1, 1},
    {"dmc", -1, -1, 10, 1, 1},
    {"ftp", -1, -1, 10, 1, 1},
    {"handle", -1, -1, 10, 1, 1},
    {"lbr", -1, -1, 10, 1, 1},
    {"map", -1, -1, 10, 1, 1},
    {"net", -1, -1, 10, 1, 1},
    {"options", -1, -1, 10, 1, 1},
    {"peek", -1, -1, 10, 1, 1},
    {"rcs", -1, -1, 10, 1, 1},
    {"records", -1, -1, 10, 1, 1},
    {"rpc", -1, -1, 10, 1, 1},
    {"server", -1, -1, 10, 1, 1},
    {"spec", -1, -1, 10, 1, 1},
    {"track", -1, -1, 10, 1, 1},
    {"ob", -1, -1, 10, 1, 1},
    {"viewgen", -1, -1, 10, 1, 1},
    {"rpl", -1, -1, 10, 1, 1},
    {"ssl", -1, -1, 10, 1, 1},
    {"time", -1, -1, 10, 1, 1},
    {"cluster", -1, -1, 10, 1, 1},
    {"zk", -1, -1, 10, 1, 1},
    {"ldap", -1, -1, 10, 1, 1},
    {"dvcs", -1, -1, 10, 1, 1},
    {"cluster.journal.shared"},
    {"db.isalive"},
    {"db.jnlack.shared"},
    {"db.monitor.shared"},
    {"db.page.migrate"},
    {"db.peeking"},
    {"db.peeking.usemaxlock"},
    {"db.reorg.disable"},
    {"db.reorg.misorder"},
    {"db.reorg.occup"},
    {"db.trylock"},
    {"dbarray.putcheck"},
    {"dbarray.reserve"},
    {"dbjournal.bufsize"},
    {"dbjournal.wordsize"},
    {"dbopen.cache"},
    {"dbopen.cache.wide"},
    {"dbopen.freepct"},
    {"dbopen.mismatch.delay"},
    {"dbopen.nofsync"},
    {"dbopen.pagesize"},
    {"dbopen.retry"},
    {"diff.binary.rcs"},
    {"diff.slimit1", 10000000, 10000, 2147483647, 1, 1000},
    {"diff.slimit2", 100000000, 10000, 2147483647, 1, 1000},
    {"diff.sthresh", 50000, 1000, 2147483647, 1, 1000},
    {"dm.annotate.maxsize"},
    {"dm.batch.domains"},
    {"dm.changes.thresh1"},
    {"dm.changes.thresh2"},
    {"dm.domain.accessupdate"},
    {"dm.domain.accessforce"},
    {"dm.flushforce"},
    {"dm.flushtry"},
    {"dm.fstat.maxcontent"},
    {"dm.grep.maxlinelength"},
    {"dm.grep.maxrevs"},
    {"dm.grep.maxcontext"},
    {"dm.integ.engine"},
    {"dm.integ.maxact"},
    {"dm.integ.tweaks"},
    {"dm.isalive"},
    {"dm.keys.hide"},
    {"dm.maxkey"},
    {"dm.password.minlength"},
    {"dm.protects.allow.admin"},
    {"dm.protects.hide"},
    {"dm.proxy.protects"},
    {"dm.quick.clients"},
    {"dm.quick.domains"},
    {"dm.quick.have"},
    {"dm.quick.integ"},
    {"dm.quick.resolve"},
    {"dm.quick.rev"},
    {"dm.quick.working"},
    {"dm.resolve.attrib"},
    {"dm.revcx.thresh1"},
    {"dm.revcx.thresh2"},
    {"dm.rotatelogwithjnl"},
    {"dm.shelve.maxfiles"},
    {"dm.shelve.maxsize"},
    {"dm.shelve.promote"},
    {"dm.status.matchlines"},
    {"dm.status.matchsize"},
    {"dm.user.accessupdate"},
    {"dm.user.accessforce"},
    {"dm.user.insecurelogin"},
    {"dm.user.loginattempts"},
    {"dm.user.noautocreate"},
    {"dm.user.resetpassword"},
    {"filesys.binaryscan", 65536, 0, 2147483647, 1, 1024},
    {"filesys.bufsize", 4096, 4096, 10485760, 1, 1024},
    {"filesys.cachehint"},
    {"filesys.detectunicode", 1, 0, 1, 1, 1},
    {"filesys.maketmp", 10, 1, 2147483647, 1, 1000},
    {"filesys.maxmap"},
    {"filesys.maxsymlink"},
    {"filesys.maxtmp", 1000000, 1, 2147483647, 1, 1000},
    {"filesys.extendlowmark"},
    {"filesys.windows.lfn", 0, 0, 10, 1, 1},
    {"index.domain.owner"},
    {"lbr.autocompress"},
    {"lbr.bufsize"},
    {"lbr.proxy.case"},
    {"lbr.rcs.existcheck"},
    {"lbr.rcs.maxlen"},
    {"lbr.retry.max"},
    {"lbr.stat.interval"},
    {"lbr.verify.in"},
    {"lbr.verify.out", 1, 0, 1, 1, 1},
    {"lbr.verify.script.out"},
    {"map.joinmax1", 10000, 1, 200000, 1, 1000},
    {"map.joinmax2", 1000000, 1, 2147483647, 1, 1000},
    {"map.maxwild", 10, 1, 10, 1, 1},
    {"net.bufsize", 4096, 1, 2147483647, 1, 1024},
    {"net.keepalive.disable", 0, 0, 1, 1, 1000},
    {"net.keepalive.idle", 0, 0, 2147483647, 1, 1000},
    {"net.keepalive.interval", 0, 0, 2147483647, 1, 1000},
    {"net.keepalive.count"},
    {"net.maxfaultpub"},
    {"net.maxwait", 0, 0, 2147483647, 1, 1024},
    {"net.parallel.max"},
    {"net.rcvbufsize", 32768, 1, 2147483647, 1, 1024},
    {"net.reuseport"},
    {"net.rfc3484", 0, 0, 1, 1, 1},
    {"net.tcpsize", 524288, 1024, 268435456, 1024, 1024},
    {"net.backlog", 10, 1, 65536, 1, 1024},
    {"proxy.deliver.fix"},
    {"proxy.monitor.interval"},
    {"proxy.monitor.level"},
    {"rcs.maxinsert"},
    {"rcs.nofsync"},
    {"rpc.himark", 2000, 2000, 2147483647, 1, 1024},
    {"rpc.lowmark", 700, 700, 2147483647, 1, 1024},
    {"rpc.ipaddr.mismatch"},
    {"rpl.checksum.auto"},
    {"rpl.checksum.change"},
    {"rpl.checksum.table"},
    {"rpl.compress"},
    {"rpl.counter.hook"},
    {"rpl.jnl.batch.size"},
    {"rpl.jnlwait.adjust"},
    {"rpl.jnlwait.interval"},
    {"rpl.jnlwait.max"},
    {"rpl.awaitjnl.count"},
    {"rpl.awaitjnl.interval"},
    {"rpl.journal.ack"},
    {"rpl.journal.ack.min"},
    {"rpl.labels.global"},
    {"rpl.replay.userrp"},
    {"rpl.verify.cache"},
    {"run.move.allow"},
    {"run.obliterate.allow"},
    {"run.prune.allow"},
    {"run.users.authorize"},
    {"server.commandlimits"},
    {"server.filecharset"},
    {"server.locks.archive"},
    {"server.locks.sync"},
    {"server.allowfetch"},
    {"server.allowpush"},
    {"server.allowrewrite"},
    {"server.maxcommands"},
    {"filetype.bypasslock"},
    {"filetype.maxtextsize"},
    {"spec.hashbuckets"},
    {"spec.custom"},
    {"streamview.dots.low", 0, 0, 1, 1, 1},
    {"streamview.sort.remap"},
    {"submit.forcenoretransfer"},
    {"submit.noretransfer"},
    {"submit.unlocklocked"},
    {"sys.memory.poolfree"},
    {"sys.memory.procfree"},
    {"sys.memory.poolgrowinc"},
    {"sys.memory.procgrowinc"},
    {"sys.memory.subpools"},
    {"sys.memory.limit"},
    {"cmd.memory.poolfree"},
    {"cmd.memory.procfree"},
    {"cmd.memory.limit"},
    {"cmd.memory.flushpool"},
    {"cmd.memory.listpools"},
    {"cmd.memory.chkpt"},
    {"sys.memory.stacksize"},
    {"sys.rename.max", 10, 10, 2147483647, 1, 1000},
    {"sys.rename.wait", 1000, 50, 2147483647, 1, 1000},
    {"rpl.forward.all"},
    {"rpl.forward.login"},
    {"rpl.pull.position"},
    {"rpl.pull.reload"},
    {"ssl.secondary.suite", 0, 0, 1, 1, 1},
    {"ssl.client.timeout", 30, 1, 2147483647, 1, 1},
    {"triggers.io"},
    {"istat.mimic.ichanges"},
};

namespace
{
// Magnitudes are held below this while a value is parsed and scaled, so
// that a long digit string or a big suffix saturates instead of wrapping;
// it is far outside 32 bits and its product with 1024 squared fits.
constexpr int64_t kSaturated = int64_t(1) << 40;

std::once_flag unbufferedOnce;

// Trace written right after a setting changed must not sit in a buffer
// when the process dies.
void UnbufferStdout()
{
    // Set calls this every time, but the stream is switched once; threads arriving together wait
    // until that is done.
    std::call_once(unbufferedOnce, [] { std::setvbuf(stdout, nullptr, _IONBF, 0); });
}

// Caps the upper side only, which is enough because ParseScaled works on the magnitude and applies
// the sign last.
int64_t Saturate(int64_t v)
{
    return v > kSaturated ? kSaturated : v;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The two flags report how well the text fitted. SetList and IsValidValue check them, while
// SetText takes the value regardless.
struct Scaled
{
    int64_t value = 0;
    bool digits = false;   // at least one digit
    bool trailing = false; // something after the number and its suffix
};

// An optional '-', decimal digits, then an optional k/K (times unit) or
// m/M (times unit squared).
Scaled ParseScaled(const char* p, const char* end, int64_t unit)
{
    // Parsing does not fail, it stops where the text no longer fits: "12kb" gives 12 times unit
    // with trailing set, "abc" gives 0 with trailing set and digits clear, and empty text gives 0
    // with both clear.
    Scaled s;
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    for (; p < end && IsDigit(*p); ++p)
    {
        // The value is at most 2^40 before this step, so ten times it plus a digit stays far
        // inside 64 bits.
        s.value = Saturate(s.value * 10 + (*p - '0'));
        s.digits = true;
    }
    if (p < end && (*p == 'k' || *p == 'K'))
    {
        s.value = Saturate(s.value * unit);
        ++p;
    }
    else if (p < end && (*p == 'm' || *p == 'M'))
    {
        // "3m" with unit 1000 goes to 3000 and then to 3000000.
        s.value = Saturate(Saturate(s.value * unit) * unit);
        ++p;
    }
    s.trailing = p < end;
    if (negative) s.value = -s.value;
    return s;
}

// The -1 that IndexOf returns for an unknown name fails this test, so IsSetByName can pass it on
// unchecked and get 0. The table must hold at least T_COUNT rows.
bool InRange(int index)
{
    return index >= 0 && index < T_COUNT;
}

void UnsetRow(Tunables::Row& r)
{
    // A row that was not set has no saved original yet, and restoring from it would overwrite a
    // good value.
    if (!r.set.load(std::memory_order_relaxed)) return;
    r.value.store(r.original.load(std::memory_order_relaxed), std::memory_order_relaxed);
    r.set.store(0, std::memory_order_relaxed);
}
} // namespace

int Tunables::IsSet(int index)
{
    return InRange(index) ? rows[index].set.load(std::memory_order_relaxed) : 0;
}

const char* Tunables::Name(int index)
{
    return InRange(index) ? rows[index].name : nullptr;
}

const Tunables::Row* Tunables::At(int index)
{
    return InRange(index) ? &rows[index] : nullptr;
}

void Tunables::Set(int index, int64_t value)
{
    if (!InRange(index)) return;
    Row& r = rows[index];
    // Values outside the bounds are pulled to the nearest one, not refused.
    int64_t v = value < r.minimum ? r.minimum : value > r.maximum ? r.maximum : value;
    // A modulus of 1 or less leaves the value as it is, since the mask below then clears no bits.
    int64_t m = r.modulus > 1 ? r.modulus : 1;
    // Rounds up to a multiple of m. The mask needs m to be a power of two: with 1024, 1500 becomes
    // 2523 & ~1023 = 2048. As this follows the clamp, the result keeps to the maximum only where
    // that is itself a multiple of m.
    v = (v + m - 1) & ~(m - 1);
    // Rounding up can leave the int range: 2147483647 with m 1024 becomes 2147483648, and one step
    // back gives 2147482624.
    while (v > INT_MAX)
        v -= m;

    // Saved on the first change only. If diff.sthresh goes from 50000 to 2000 and then to 3000,
    // unsetting it must give 50000, not 2000.
    if (!r.set.load(std::memory_order_relaxed))
        r.original.store(r.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
    r.value.store(int(v), std::memory_order_relaxed);
    // Setting a row to the value it already has still marks it as set, so List shows it.
    r.set.store(1, std::memory_order_relaxed);
    UnbufferStdout();
}

// "64k" for filesys.bufsize, whose unit is 1024, stores 65536. Text without digits counts as 0,
// which Set raises to that row's minimum of 4096.
void Tunables::SetText(int index, const StrPtr& text)
{
    if (!InRange(index)) return;
    Set(index, ParseScaled(text.Text(), text.End(), rows[index].unit).value);
}

// Returns -1 for a name that is not in the table; callers here test for it or pass it to a
// function that checks the range.
int Tunables::IndexOf(const StrPtr& name)
{
    for (int i = 0; i < T_COUNT; ++i)
        if (name == rows[i].name) return i;
    return -1;
}

int Tunables::GetByName(const StrPtr& name)
{
    return Get(IndexOf(name));
}

int Tunables::IsSetByName(const StrPtr& name)
{
    return IsSet(IndexOf(name));
}

// Takes two forms. A bare number such as "3" sets every debug level; text with a '=' is a
// comma-separated list of name=value items. In "rpc=3,foo,net=2" the item "foo" is skipped without
// a report, as an unknown name would be, and the other two take effect.
void Tunables::SetList(const StrPtr& text)
{
    if (text.Length() <= 0) return;
    const char* p = text.Text();
    const char* end = text.End();
    if (!std::memchr(p, '=', size_t(text.Length())))
    {
        Scaled s = ParseScaled(p, end, 1);
        // The last character must be a digit because ParseScaled also accepts a suffix: "3k" has
        // digits and nothing trailing, but is no plain level. Reading end[-1] is fine as empty
        // text has already returned.
        bool decimal = s.digits && !s.trailing && IsDigit(end[-1]);
        // The parsed value can reach 2^40, so it is brought into int range before the cast. Set
        // then applies each row's bounds, so "99" ends as 10 and "-5" as -1.
        if (decimal)
            SetAllDebug(int(s.value < INT_MIN ? INT_MIN : s.value > INT_MAX ? INT_MAX : s.value));
        return;
    }
    while (p < end)
    {
        const char* itemEnd = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
        if (!itemEnd) itemEnd = end;
        // The search stops at the item's end, so an item without '=' cannot borrow the one from
        // the next item.
        const char* eq = static_cast<const char*>(std::memchr(p, '=', size_t(itemEnd - p)));
        if (eq)
        {
            int index = IndexOf(StrPtr(p, int(eq - p)));
            if (index >= 0) SetText(index, StrPtr(eq + 1, int(itemEnd - eq - 1)));
        }
        // Steps over the comma. The last item has none, so p moves to end and the loop stops.
        p = itemEnd < end ? itemEnd + 1 : end;
    }
}

// Works by position: the debug rows must stay together at the front of the table. Each of them
// counts as set afterwards, whatever the level.
void Tunables::SetAllDebug(int level)
{
    for (int i = 0; i < DT_COUNT; ++i)
        Set(i, level);
}

void Tunables::Unset(const StrPtr& name)
{
    int index = IndexOf(name);
    if (index >= 0) UnsetRow(rows[index]);
}

void Tunables::UnsetAll()
{
    for (Row& r : rows)
        UnsetRow(r);
}

// Writes "name: value" lines in table order; with all at 0, only for rows that have been set.
void Tunables::List(StrBuf& out, int all)
{
    for (const Row& r : rows)
        if (all || r.set.load(std::memory_order_relaxed))
            out << r.name << ": " << r.value.load(std::memory_order_relaxed) << "\n";
}

// No row is given here, so suffixes count as 1024 and only the int range is checked: "2047m" is
// 2146435072 and passes, "2048m" is 2147483648 and does not. A valid value may still be clamped by
// Set.
int Tunables::IsValidValue(const StrPtr& text)
{
    Scaled s = ParseScaled(text.Text(), text.End(), 1024);
    return s.digits && !s.trailing && s.value >= INT_MIN && s.value <= INT_MAX;
}
