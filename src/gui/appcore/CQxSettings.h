// CQxSettings: the settings store. The in-memory copy of what the
// program remembers between runs (the single values of the keys
// "Options", "Settings" and "Layout" under the program key, the recent
// ports, the file associations) and the connection values of this run.
//
// Users read the single values directly (m_<Name>, one per row of
// CQxSettingsList.h: integers are std::atomic<int>, texts hand out
// copies) and change each only through its setter Set<Name>, which
// stores it and writes it to the registry at once; there is no save step.
//
// Threads: loaded once on the UI thread before any worker runs. After
// that the workers' connection set-up calls the connection functions
// (and, through them, SetClientFilterHost) and the command layer may
// call setters such as SetFetchCompleteHist: every setter and every
// connection function is safe from any thread. Setters are serialised
// by one lock, so memory and registry change in the same order; the
// connection values have their own lock and are read through getters.
// Host calls (posted messages, status warnings) are made after the
// locks are released.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CQxProfile.h"
#include "CQxSettingText.h"

namespace platform
{
class ProtectedStore;
}
class CQxClientEnviro;
class CQxSettingsHost;

// Takes the first number off a comma-separated list: the number at the
// start of the part before the first comma (leading white space and a
// sign allowed, no range test; no digits give 0); the text keeps what
// follows that comma, or becomes empty when there is none.
int PopCommaInt(std::wstring& text);

class CQxSettings
{
public:
    // What a row does beyond the read and write-back rule.
    enum Rule
    {
        kPlain,
        kFirstRun,         // not stored: this is a first start
        kTabWidthDefault,  // default: the "TabWidth" just loaded
        kAlsoResolveWhtSp, // not stored: also "ResolveWhtSp", if that is absent too
        kTempFiles,        // computed default; trimmed and written at every start
        kStripTrailingSep, // the setter drops one trailing '/'
        kOwnerFlagDefault, // default: 1 when "LabelFilterByOwner" is set
        kNotRead,          // set to 0 and written at every start
        kLocaleClock,      // default: 1 when the locale's time format is 24-hour
        kResourceText,     // default: string 353
        kResourceNumber,   // default: the number at the start of string 354
        kCrashReport,      // also switches crash reports (value 1 = on)
        kAtLeast1000,      // the setter raises a value below 1000 to 1000
        kHostFilter,       // not stored: the next reported host fills it
    };

    static constexpr int kMaxStoredInt = 9999999;
    // What a stored integer outside 0..kMaxStoredInt reads as.
    static constexpr int kOutOfRangeInt = 100;

    struct Rect
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Rect&) const = default;
    };

    CQxSettings();
    CQxSettings(const CQxSettings&) = delete;
    CQxSettings& operator=(const CQxSettings&) = delete;
    ~CQxSettings();

    // Installed by the program before LoadSettings; none is owned. Without
    // a host nothing is reported; without an environment the connection
    // defaults are not refreshed and permanent write-through fails.
    void SetHost(CQxSettingsHost* host) { m_pHost = host; }
    void SetClientEnviro(CQxClientEnviro* enviro) { m_pEnviro = enviro; }
    // Where the stored password of the environment key is kept.
    void SetProtectedStore(platform::ProtectedStore* store) { m_pProtected = store; }
    // The program key; the application base sets its registry key.
    CQxProfile& Profile() { return m_Profile; }

    // Reads every stored value, writing back at once each one that was
    // not stored (or not usable). Called once. Always true.
    bool LoadSettings();

    // The read rules. ReadString: true when the registry held a non-empty
    // text; else the environment variable (when named, set, not empty and
    // at most 254 characters) or the default. ReadIntValue: true when the
    // registry held a usable integer; else the default (absent or empty)
    // or 100 (below 0, or above kMaxStoredInt). ReadInt: the same rule.
    bool ReadString(std::wstring& target, const std::string& section, const std::string& name,
                    const char* environmentVariable, const std::wstring& defaultText);
    bool ReadIntValue(int& target, const std::string& section, const std::string& name,
                      int defaultValue);
    bool ReadInt(std::atomic<int>& target, const std::string& section, const std::string& name,
                 int defaultValue);
    bool WriteValue(const std::wstring& text, const std::string& section, const std::string& name);
    bool DeleteValue(const std::string& section, const std::string& name);

    // The single values: m_<Name> and Set<Name> for every row.
#define QX_INT(section, name, dflt, rule)                                                          \
    std::atomic<int> m_##name{0};                                                                  \
    bool Set##name(int value);
#define QX_INT_IN(section, name, dflt, low, high, rule) QX_INT(section, name, dflt, rule)
#define QX_TEXT(section, name, dflt, env, rule)                                                    \
    CQxSettingText m_##name;                                                                       \
    bool Set##name(const std::wstring& value);
#define QX_RECT(section, name, dflt)
#include "CQxSettingsList.h"
#undef QX_INT
#undef QX_INT_IN
#undef QX_TEXT
#undef QX_RECT

    // The main window's rectangle ("Layout", "WindowPosition"): stored as
    // left, top, width and height.
    Rect GetWindowPosition() const;
    bool SetWindowPosition(const Rect& rect);

    // Control flags, read across threads.
    std::atomic<int> m_bFirstRun{0};          // this start found no stored "DiffApp"
    std::atomic<int> m_bHostFilterPending{0}; // this start found no stored "ClientFilterHost"
    std::atomic<int> m_bCharsetGiven{0};      // the command line gave a character set

    // First-start registration of the status pane's sound events.
    void RegisterSoundEvents();
    // Writes "Quorl"="test" into the machine's environment key; false
    // (and a warning) when the machine store may not be written.
    bool TestMachineEnviroWrite();
    // A warning with the system's text for the errno value.
    void ReportRegistryError(int code);

    // Connection values. Get*(false) is the run value when it is not
    // empty, else the default; Get*(true) the default. GetClient and
    // GetUser with true first refresh the default from the client library.
    std::wstring GetPort(bool defaultOnly = false) const;
    std::wstring GetPassword(bool defaultOnly = false) const;
    std::wstring GetCharset(bool defaultOnly = false) const; // "none" reads as empty
    std::wstring GetClient(bool refresh = false);
    std::wstring GetUser(bool refresh = false);
    // (value, clear run, permanent, write through): false when the client
    // library failed to store the value, or (client, user) when it then
    // resolves another one.
    bool SetPort(const std::wstring& port, bool clearRun, bool permanent, bool writeThrough);
    bool SetClient(const std::wstring& client, bool clearRun, bool permanent, bool writeThrough);
    bool SetUser(const std::wstring& user, bool clearRun, bool permanent, bool writeThrough);
    bool SetPassword(const std::wstring& password, bool clearRun, bool permanent,
                     bool writeThrough);
    bool SetCharset(const std::wstring& charset, bool clearRun, bool permanent, bool writeThrough);
    void SetHost(const std::wstring& host);
    std::wstring GetHost() const;
    void UpdateUserAtClient();
    std::wstring GetUserAtClient() const;
    // The password of the environment key (revealed through the protected
    // store), else of QXPASSWD in the process environment; empty if none.
    std::wstring GetStoredPassword() const;

    // Recent ports, 8 pairs of port and the character set last used with
    // it; slot 0 the most recent.
    static constexpr int kRecentPorts = 8;
    std::wstring GetRecentPort(int index) const;
    void AddRecentPort(const std::wstring& port, const std::wstring& charset);

    // The other recent lists, slot 0 the most recent; an empty slot may
    // stand between used ones after a removal. Getters take 0 to the
    // list's size - 1 (another index reads empty).
    static constexpr int kRecentToolArgs = 16, kRecentFindStrs = 16, kRecentViewers = 5,
                         kRecentFilters = 16, kRecentChgFilters = 16, kRecentCharsets = 16,
                         kRecentPcus = 10;
    std::wstring GetRecentToolArg(int index) const
    {
        return GetRecent(kRecentToolArg, index);
    }
    std::wstring GetRecentFindStr(int index) const
    {
        return GetRecent(kRecentFindStr, index);
    }
    std::wstring GetRecentViewer(int index) const
    {
        return GetRecent(kRecentViewer, index);
    }
    std::wstring GetRecentFilter(int index) const
    {
        return GetRecent(kRecentFilter, index);
    }
    std::wstring GetRecentChgFilter(int index) const
    {
        return GetRecent(kRecentChgFilter, index);
    }
    std::wstring GetRecentCharset(int index) const
    {
        return GetRecent(kRecentCharset, index);
    }
    std::wstring GetRecentPcu(int index) const
    {
        return GetRecent(kRecentPcu, index);
    }
    // The viewer's program name: after its last '/', empty for an empty slot.
    std::wstring GetRecentViewerName(int index) const;
    // At the head; an equal older entry goes, the oldest falls off, and
    // the whole list is written. An empty text changes nothing; so does
    // a character set holding "@". A changelist filter loses its trailing
    // white space first.
    void AddRecentToolArg(const std::wstring& text)
    {
        AddRecent(kRecentToolArg, text);
    }
    void AddRecentFindStr(const std::wstring& text)
    {
        AddRecent(kRecentFindStr, text);
    }
    void AddRecentViewer(const std::wstring& text)
    {
        AddRecent(kRecentViewer, text);
    }
    void AddRecentFilter(const std::wstring& text)
    {
        AddRecent(kRecentFilter, text);
    }
    void AddRecentChgFilter(const std::wstring& text)
    {
        AddRecent(kRecentChgFilter, text);
    }
    void AddRecentCharset(const std::wstring& text)
    {
        AddRecent(kRecentCharset, text);
    }
    // A connection ("port client user"): empties "ExpandPath", then takes
    // the depot path remembered with that connection (in the recent list,
    // else in the first favorite of it) into "ExpandPath".
    void AddRecentPcu(const std::wstring& text);
    // Memory keeps the others in their slots; the store holds them closed up.
    void RemoveRecentViewer(const std::wstring& text)
    {
        RemoveRecent(kRecentViewer, text);
    }
    void RemoveRecentFilter(const std::wstring& text)
    {
        RemoveRecent(kRecentFilter, text);
    }
    void RemoveRecentPcu(const std::wstring& text)
    {
        RemoveRecent(kRecentPcu, text);
    }
    // The depot path to expand next time for recent connection 0 (an empty
    // path keeps its path there), also in the first favorite of that
    // connection; true when recent connection 0 was written.
    bool SaveConnectionExpandPath(const std::wstring& path);

    // Tool, bookmark and favorite slots. A slot without a menu name is
    // empty and stores nothing: setting its name empty deletes that value,
    // and every other value set while it is empty is deleted too. Each
    // setter writes its one value; true when that registry step worked.
    static constexpr int kToolSlots = 64, kBookmarkSlots = 128, kFavoriteSlots = 64;
#define QX_SLOT_TEXT(Menu, Field)                                                                  \
    std::wstring Get##Menu##Field(int index) const                                                 \
    {                                                                                              \
        return GetSlotText(k##Menu##Slot, k##Field, index);                                        \
    }                                                                                              \
    bool Set##Menu##Field(int index, const std::wstring& text)                                     \
    {                                                                                              \
        return SetSlotText(k##Menu##Slot, k##Field, index, text);                                  \
    }
#define QX_SLOT_FLAG(Menu, Field)                                                                  \
    int Get##Menu##Field(int index) const                                                          \
    {                                                                                              \
        return GetSlotFlag(k##Menu##Slot, k##Field, index);                                        \
    }                                                                                              \
    bool Set##Menu##Field(int index, int flag)                                                     \
    {                                                                                              \
        return SetSlotFlag(k##Menu##Slot, k##Field, index, flag);                                  \
    }
    QX_SLOT_TEXT(Tool, MenuName)
    QX_SLOT_TEXT(Tool, Command)
    QX_SLOT_TEXT(Tool, Arguments)
    QX_SLOT_TEXT(Tool, InitialDirectory)
    QX_SLOT_TEXT(Tool, PromptText)
    QX_SLOT_FLAG(Tool, IsConsole)
    QX_SLOT_FLAG(Tool, IsPrompt)
    QX_SLOT_FLAG(Tool, IsOutput2Status)
    QX_SLOT_FLAG(Tool, IsCloseOnExit)
    QX_SLOT_FLAG(Tool, IsShowBrowse)
    QX_SLOT_FLAG(Tool, IsRefresh)
    QX_SLOT_FLAG(Tool, OnContext)
    QX_SLOT_FLAG(Tool, IsSubMenu)
    QX_SLOT_TEXT(Bookmark, MenuName)
    QX_SLOT_FLAG(Bookmark, IsSubMenu)
    QX_SLOT_TEXT(Favorite, MenuName)
    QX_SLOT_FLAG(Favorite, IsSubMenu)
#undef QX_SLOT_TEXT
#undef QX_SLOT_FLAG

    // File associations: extension -> program. Lookups ignore case.
    void LoadAssociations()
    {
        LoadAssocList(kEditAssoc);
    }
    void LoadDiffAssociations()
    {
        LoadAssocList(kDiffAssoc);
    }
    void LoadMergeAssociations()
    {
        LoadAssocList(kMergeAssoc);
    }
    // The list position of the extension's entry, or -1.
    int FindAssociation(const std::wstring& ext) const
    {
        return FindAssoc(kEditAssoc, ext);
    }
    int FindDiffAssociation(const std::wstring& ext) const
    {
        return FindAssoc(kDiffAssoc, ext);
    }
    int FindMergeAssociation(const std::wstring& ext) const
    {
        return FindAssoc(kMergeAssoc, ext);
    }
    std::wstring GetAssociation(const std::wstring& ext) const
    {
        return GetAssoc(kEditAssoc, ext);
    }
    std::wstring GetDiffAssociation(const std::wstring& ext) const
    {
        return GetAssoc(kDiffAssoc, ext);
    }
    std::wstring GetMergeAssociation(const std::wstring& ext) const
    {
        return GetAssoc(kMergeAssoc, ext);
    }
    // An empty program removes the entry; true when the last registry
    // step succeeded (removing one that was not stored gives false).
    bool SetAssociation(const std::wstring& ext, const std::wstring& program)
    {
        return SetAssoc(kEditAssoc, ext, program);
    }
    bool SetDiffAssociation(const std::wstring& ext, const std::wstring& program)
    {
        return SetAssoc(kDiffAssoc, ext, program);
    }
    bool SetMergeAssociation(const std::wstring& ext, const std::wstring& program)
    {
        return SetAssoc(kMergeAssoc, ext, program);
    }
    bool RemoveAssociation(const std::wstring& ext)
    {
        return SetAssoc(kEditAssoc, ext, {});
    }
    bool RemoveDiffAssociation(const std::wstring& ext)
    {
        return SetAssoc(kDiffAssoc, ext, {});
    }
    bool RemoveMergeAssociation(const std::wstring& ext)
    {
        return SetAssoc(kMergeAssoc, ext, {});
    }

    // The entries of a kind ("extension|program") in the list's order,
    // as the preference pages list them.
    std::vector<std::wstring> GetAssociationList() const
    {
        return AssocEntries(kEditAssoc);
    }
    std::vector<std::wstring> GetDiffAssociationList() const
    {
        return AssocEntries(kDiffAssoc);
    }
    std::vector<std::wstring> GetMergeAssociationList() const
    {
        return AssocEntries(kMergeAssoc);
    }

    // The registry key of the client library's environment.
    static constexpr const char* kEnviroKey = "Software\\Tessaryn\\environment";

private:
    struct Row;
    enum RowId
    {
#define QX_INT(section, name, dflt, rule) kRow##name,
#define QX_INT_IN(section, name, dflt, low, high, rule) kRow##name,
#define QX_TEXT(section, name, dflt, env, rule) kRow##name,
#define QX_RECT(section, name, dflt) kRow##name,
#include "CQxSettingsList.h"
#undef QX_INT
#undef QX_INT_IN
#undef QX_TEXT
#undef QX_RECT
        kRowCount
    };
    static const Row kRows[kRowCount];

    // A connection value: for this run, and the default.
    struct ConnValue
    {
        std::wstring run, def;
        const std::wstring& InEffect() const { return run.empty() ? def : run; }
    };
    // Host calls gathered under a lock and made after it is released.
    struct Notes;

    enum RecentList
    {
        kRecentToolArg,
        kRecentFindStr,
        kRecentViewer,
        kRecentFilter,
        kRecentChgFilter,
        kRecentCharset,
        kRecentPcu,
        kRecentLists
    };
    struct RecentKey;
    static const RecentKey kRecentKeys[kRecentLists];

    enum SlotMenu
    {
        kToolSlot,
        kBookmarkSlot,
        kFavoriteSlot,
        kSlotMenus
    };
    // The values of a slot, in the order the tools dialog writes them:
    // five texts, then eight flags (bookmarks and favorites use the
    // menu name and IsSubMenu only).
    enum SlotField
    {
        kMenuName,
        kCommand,
        kArguments,
        kInitialDirectory,
        kPromptText,
        kSlotTexts,
        kIsConsole = kSlotTexts,
        kIsPrompt,
        kIsOutput2Status,
        kIsCloseOnExit,
        kIsShowBrowse,
        kIsRefresh,
        kOnContext,
        kIsSubMenu,
        kSlotFields
    };
    struct Slot
    {
        std::array<std::wstring, kSlotTexts> text;
        std::array<int, kSlotFields - kSlotTexts> flag{};
    };

    enum AssocList
    {
        kEditAssoc,
        kDiffAssoc,
        kMergeAssoc,
        kAssocLists
    };

    // The stored text of a single value (the load's snapshot while it
    // runs); false when absent, empty or not a text.
    bool StoredText(const std::string& section, const std::string& name, std::wstring& out) const;
    void LoadRow(const Row& row);
    void LoadWindowPosition(const Row& row);
    std::wstring DefaultText(const Row& row) const;
    int DefaultInt(const Row& row) const;
    bool StoreInt(const Row& row, int value);
    bool StoreText(const Row& row, std::wstring value);

    // The common rule of the five connection setters.
    static void ApplyCommon(ConnValue& v, const std::wstring& value, bool clearRun, bool permanent,
                            bool writeThrough);
    bool SetNameLocked(bool isClient, const std::wstring& name, bool clearRun, bool permanent,
                       bool writeThrough, Notes& notes);
    bool SetPasswordLocked(const std::wstring& password, bool clearRun, bool permanent,
                           bool writeThrough);
    bool SetCharsetLocked(const std::wstring& charset, bool clearRun, bool permanent,
                          bool writeThrough);
    void RefreshLocked(bool isClient);
    void AddRecentPortLocked(const std::wstring& port, const std::wstring& charset);
    void UpdateUserAtClientLocked();
    void StartWithLastConnection();
    void Deliver(Notes& notes);

    void LoadRecentLists();
    std::wstring GetRecent(RecentList list, int index) const;
    void AddRecent(RecentList list, const std::wstring& text);
    void RemoveRecent(RecentList list, const std::wstring& text);
    bool WriteRecentLocked(RecentList list);
    void LoadSlots();
    std::wstring GetSlotText(SlotMenu menu, SlotField field, int index) const;
    int GetSlotFlag(SlotMenu menu, SlotField field, int index) const;
    bool SetSlotText(SlotMenu menu, SlotField field, int index, const std::wstring& text);
    bool SetSlotFlag(SlotMenu menu, SlotField field, int index, int flag);
    bool StoreSlotLocked(SlotMenu menu, SlotField field, int index, const std::wstring& text);
    Slot* SlotAt(SlotMenu menu, int index);
    const Slot* SlotAt(SlotMenu menu, int index) const;

    void LoadAssocList(AssocList list);
    int FindAssoc(AssocList list, const std::wstring& ext) const;
    int FindAssocLocked(AssocList list, const std::wstring& ext) const;
    std::wstring GetAssoc(AssocList list, const std::wstring& ext) const;
    bool SetAssoc(AssocList list, const std::wstring& ext, const std::wstring& program);
    std::vector<std::wstring> AssocEntries(AssocList list) const
    {
        std::lock_guard<std::mutex> hold(m_AssocLock);
        return m_Assoc[list];
    }

    CQxProfile m_Profile;
    CQxSettingsHost* m_pHost = nullptr;
    CQxClientEnviro* m_pEnviro = nullptr;
    platform::ProtectedStore* m_pProtected = nullptr;

    // Serialises the setters of single values (taken after m_ConnLock
    // where both are held, never before it).
    std::mutex m_WriteLock;
    // While loading: each section read once, and the values written back,
    // gathered per section so that a first start changes the store a few
    // times rather than once per value.
    std::map<std::string, std::map<std::string, std::wstring>>* m_pSnapshot = nullptr;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::wstring>>>>*
        m_pPending = nullptr;

    mutable std::mutex m_RectLock;
    Rect m_WindowPosition;

    mutable std::recursive_mutex m_ConnLock;
    ConnValue m_Port, m_User, m_Client, m_Password, m_Charset;
    std::wstring m_Host, m_UserAtClient;
    std::wstring m_LastClient, m_LastPermClient, m_LastUser, m_LastPermUser;
    std::array<std::wstring, kRecentPorts> m_RecentPort, m_RecentPortCharset;

    // The recent lists (but the ports) and the slots; taken before
    // m_WriteLock where both are held, never after it.
    mutable std::mutex m_ListLock;
    std::array<std::vector<std::wstring>, kRecentLists> m_Recent;
    std::array<Slot, kToolSlots> m_ToolSlots;
    std::array<Slot, kBookmarkSlots> m_BookmarkSlots;
    std::array<Slot, kFavoriteSlots> m_FavoriteSlots;

    mutable std::mutex m_AssocLock;
    std::array<std::vector<std::wstring>, kAssocLists> m_Assoc;
};
