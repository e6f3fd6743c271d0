// Tunables: the process-wide table of numeric settings. The first rows
// are the debug levels of the library's trace categories (-1 prints
// nothing, 1-10 more and more), the rest tunables with a default, bounds,
// a rounding modulus and the factor of a 'k' suffix.
//
// Rows are addressed by name or, where the lookup would cost too much,
// by their index below; the order of the rows is fixed. The table is set
// while the program starts and read by every thread afterwards, so each
// field that changes is a relaxed atomic.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

#include "StrPtr.h"

class StrBuf;

enum TunableIndex : int
{
    // Debug categories.
    DT_DB = 0,
    DT_DIFF,
    DT_DM,
    DT_DMC,
    DT_FTP,
    DT_HANDLE,
    DT_LBR,
    DT_MAP,
    DT_NET,
    DT_OPTIONS,
    DT_PEEK,
    DT_RCS,
    DT_RECORDS,
    DT_RPC,
    DT_SERVER,
    DT_SPEC,
    DT_TRACK,
    DT_OB,
    DT_VIEWGEN,
    DT_RPL,
    DT_SSL,
    DT_TIME,
    DT_CLUSTER,
    DT_ZK,
    DT_LDAP,
    DT_DVCS,
    DT_COUNT,

    // Tunables.
    T_CLUSTER_JOURNAL_SHARED = DT_COUNT,
    T_DB_ISALIVE,
    T_DB_JNLACK_SHARED,
    T_DB_MONITOR_SHARED,
    T_DB_PAGE_MIGRATE,
    T_DB_PEEKING,
    T_DB_PEEKING_USEMAXLOCK,
    T_DB_REORG_DISABLE,
    T_DB_REORG_MISORDER,
    T_DB_REORG_OCCUP,
    T_DB_TRYLOCK,
    T_DBARRAY_PUTCHECK,
    T_DBARRAY_RESERVE,
    T_DBJOURNAL_BUFSIZE,
    T_DBJOURNAL_WORDSIZE,
    T_DBOPEN_CACHE,
    T_DBOPEN_CACHE_WIDE,
    T_DBOPEN_FREEPCT,
    T_DBOPEN_MISMATCH_DELAY,
    T_DBOPEN_NOFSYNC,
    T_DBOPEN_PAGESIZE,
    T_DBOPEN_RETRY,
    T_DIFF_BINARY_RCS,
    T_DIFF_SLIMIT1,
    T_DIFF_SLIMIT2,
    T_DIFF_STHRESH,
    T_DM_ANNOTATE_MAXSIZE,
    T_DM_BATCH_DOMAINS,
    T_DM_CHANGES_THRESH1,
    T_DM_CHANGES_THRESH2,
    T_DM_DOMAIN_ACCESSUPDATE,
    T_DM_DOMAIN_ACCESSFORCE,
    T_DM_FLUSHFORCE,
    T_DM_FLUSHTRY,
    T_DM_FSTAT_MAXCONTENT,
    T_DM_GREP_MAXLINELENGTH,
    T_DM_GREP_MAXREVS,
    T_DM_GREP_MAXCONTEXT,
    T_DM_INTEG_ENGINE,
    T_DM_INTEG_MAXACT,
    T_DM_INTEG_TWEAKS,
    T_DM_ISALIVE,
    T_DM_KEYS_HIDE,
    T_DM_MAXKEY,
    T_DM_PASSWORD_MINLENGTH,
    T_DM_PROTECTS_ALLOW_ADMIN,
    T_DM_PROTECTS_HIDE,
    T_DM_PROXY_PROTECTS,
    T_DM_QUICK_CLIENTS,
    T_DM_QUICK_DOMAINS,
    T_DM_QUICK_HAVE,
    T_DM_QUICK_INTEG,
    T_DM_QUICK_RESOLVE,
    T_DM_QUICK_REV,
    T_DM_QUICK_WORKING,
    T_DM_RESOLVE_ATTRIB,
    T_DM_REVCX_THRESH1,
    T_DM_REVCX_THRESH2,
    T_DM_ROTATELOGWITHJNL,
    T_DM_SHELVE_MAXFILES,
    T_DM_SHELVE_MAXSIZE,
    T_DM_SHELVE_PROMOTE,
    T_DM_STATUS_MATCHLINES,
    T_DM_STATUS_MATCHSIZE,
    T_DM_USER_ACCESSUPDATE,
    T_DM_USER_ACCESSFORCE,
    T_DM_USER_INSECURELOGIN,
    T_DM_USER_LOGINATTEMPTS,
    T_DM_USER_NOAUTOCREATE,
    T_DM_USER_RESETPASSWORD,
    T_FILESYS_BINARYSCAN,
    T_FILESYS_BUFSIZE,
    T_FILESYS_CACHEHINT,
    T_FILESYS_DETECTUNICODE,
    T_FILESYS_MAKETMP,
    T_FILESYS_MAXMAP,
    T_FILESYS_MAXSYMLINK,
    T_FILESYS_MAXTMP,
    T_FILESYS_EXTENDLOWMARK,
    T_FILESYS_WINDOWS_LFN,
    T_INDEX_DOMAIN_OWNER,
    T_LBR_AUTOCOMPRESS,
    T_LBR_BUFSIZE,
    T_LBR_PROXY_CASE,
    T_LBR_RCS_EXISTCHECK,
    T_LBR_RCS_MAXLEN,
    T_LBR_RETRY_MAX,
    T_LBR_STAT_INTERVAL,
    T_LBR_VERIFY_IN,
    T_LBR_VERIFY_OUT,
    T_LBR_VERIFY_SCRIPT_OUT,
    T_MAP_JOINMAX1,
    T_MAP_JOINMAX2,
    T_MAP_MAXWILD,
    T_NET_BUFSIZE,
    T_NET_KEEPALIVE_DISABLE,
    T_NET_KEEPALIVE_IDLE,
    T_NET_KEEPALIVE_INTERVAL,
    T_NET_KEEPALIVE_COUNT,
    T_NET_MAXFAULTPUB,
    T_NET_MAXWAIT,
    T_NET_PARALLEL_MAX,
    T_NET_RCVBUFSIZE,
    T_NET_REUSEPORT,
    T_NET_RFC3484,
    T_NET_TCPSIZE,
    T_NET_BACKLOG,
    T_PROXY_DELIVER_FIX,
    T_PROXY_MONITOR_INTERVAL,
    T_PROXY_MONITOR_LEVEL,
    T_RCS_MAXINSERT,
    T_RCS_NOFSYNC,
    T_RPC_HIMARK,
    T_RPC_LOWMARK,
    T_RPC_IPADDR_MISMATCH,
    T_RPL_CHECKSUM_AUTO,
    T_RPL_CHECKSUM_CHANGE,
    T_RPL_CHECKSUM_TABLE,
    T_RPL_COMPRESS,
    T_RPL_COUNTER_HOOK,
    T_RPL_JNL_BATCH_SIZE,
    T_RPL_JNLWAIT_ADJUST,
    T_RPL_JNLWAIT_INTERVAL,
    T_RPL_JNLWAIT_MAX,
    T_RPL_AWAITJNL_COUNT,
    T_RPL_AWAITJNL_INTERVAL,
    T_RPL_JOURNAL_ACK,
    T_RPL_JOURNAL_ACK_MIN,
    T_RPL_LABELS_GLOBAL,
    T_RPL_REPLAY_USERRP,
    T_RPL_VERIFY_CACHE,
    T_RUN_MOVE_ALLOW,
    T_RUN_OBLITERATE_ALLOW,
    T_RUN_PRUNE_ALLOW,
    T_RUN_USERS_AUTHORIZE,
    T_SERVER_COMMANDLIMITS,
    T_SERVER_FILECHARSET,
    T_SERVER_LOCKS_ARCHIVE,
    T_SERVER_LOCKS_SYNC,
    T_SERVER_ALLOWFETCH,
    T_SERVER_ALLOWPUSH,
    T_SERVER_ALLOWREWRITE,
    T_SERVER_MAXCOMMANDS,
    T_FILETYPE_BYPASSLOCK,
    T_FILETYPE_MAXTEXTSIZE,
    T_SPEC_HASHBUCKETS,
    T_SPEC_CUSTOM,
    T_STREAMVIEW_DOTS_LOW,
    T_STREAMVIEW_SORT_REMAP,
    T_SUBMIT_FORCENORETRANSFER,
    T_SUBMIT_NORETRANSFER,
    T_SUBMIT_UNLOCKLOCKED,
    T_SYS_MEMORY_POOLFREE,
    T_SYS_MEMORY_PROCFREE,
    T_SYS_MEMORY_POOLGROWINC,
    T_SYS_MEMORY_PROCGROWINC,
    T_SYS_MEMORY_SUBPOOLS,
    T_SYS_MEMORY_LIMIT,
    T_CMD_MEMORY_POOLFREE,
    T_CMD_MEMORY_PROCFREE,
    T_CMD_MEMORY_LIMIT,
    T_CMD_MEMORY_FLUSHPOOL,
    T_CMD_MEMORY_LISTPOOLS,
    T_CMD_MEMORY_CHKPT,
    T_SYS_MEMORY_STACKSIZE,
    T_SYS_RENAME_MAX,
    T_SYS_RENAME_WAIT,
    T_RPL_FORWARD_ALL,
    T_RPL_FORWARD_LOGIN,
    T_RPL_PULL_POSITION,
    T_RPL_PULL_RELOAD,
    T_SSL_SECONDARY_SUITE,
    T_SSL_CLIENT_TIMEOUT,
    T_TRIGGERS_IO,
    T_ISTAT_MIMIC_ICHANGES,
    T_COUNT
};

class Tunables
{
public:
    struct Row
    {
        const char* name;
        std::atomic<int> set;
        std::atomic<int> value;
        int minimum;
        int maximum;
        int modulus; // a power of two
        int unit;    // the factor of 'k'; 'm' is its square
        std::atomic<int> original;

        constexpr Row(const char* name, int value = 0, int minimum = 0, int maximum = INT_MAX,
                      int modulus = 1, int unit = 1000)
            : name(name), set(0), value(value), minimum(minimum), maximum(maximum),
              modulus(modulus), unit(unit), original(0)
        {
        }
    };

    // By index; an index out of range reads as an absent row. Inline:
    // the message paths read it per message.
    static int Get(int index)
    {
        return unsigned(index) < unsigned(T_COUNT)
                   ? rows[index].value.load(std::memory_order_relaxed)
                   : 0;
    }
    static int IsSet(int index);
    static const char* Name(int index);
    static const Row* At(int index);
    // Stores value clamped to the row's bounds and rounded up to its
    // modulus; values beyond 32 bits saturate first.
    static void Set(int index, int64_t value);
    // Sets the row from decimal text with an optional k/K or m/M suffix
    // scaled by the row's unit.
    static void SetText(int index, const StrPtr& text);

    // By name: -1, 0 or false when there is no such row.
    static int IndexOf(const StrPtr& name);
    static int GetByName(const StrPtr& name);
    static bool Exists(const StrPtr& name) { return IndexOf(name) >= 0; }
    static int IsSetByName(const StrPtr& name);

    // A decimal number sets every debug category; otherwise a list of
    // name=value items separated by ','. Unknown names are skipped.
    static void SetList(const StrPtr& text);
    static void SetAllDebug(int level);
    // A set row gets the value it had before its first set back.
    static void Unset(const StrPtr& name);
    static void UnsetAll();
    // "name: value\n" for every row, or only for the set ones.
    static void List(StrBuf& out, int all);
    // 1 for an optional '-', digits and an optional k/K/m/M suffix that
    // stays within 32 bits with the factor 1024 or 1048576.
    static int IsValidValue(const StrPtr& text);

    static constexpr int Count() { return T_COUNT; }

private:
    static Row rows[T_COUNT];
};
