#include "CQxSettings.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <functional>

#include "CQxClientEnviro.h"
#include "CQxSettingsHost.h"
#include "HostErrors.h"
#include "ProtectedStore.h"
#include "QxWideText.h"

struct CQxSettings::Row
{
    enum Kind
    {
        kInt,
        kText,
        kRect,
    };
    const char* section;
    const char* name;
    Kind kind;
    int intDefault;
    const wchar_t* textDefault;
    const char* environment;
    int low, high;
    // Out of range reads as the default, not as 100.
    bool repairToDefault;
    Rule rule;
    std::atomic<int> CQxSettings::*intMember;
    CQxSettingText CQxSettings::*textMember;
};

const CQxSettings::Row CQxSettings::kRows[kRowCount] = {
#define QX_INT(section, name, dflt, rule)                                                          \
    {#section,                                                                                     \
     #name,                                                                                        \
     Row::kInt,                                                                                    \
     dflt,                                                                                         \
     nullptr,                                                                                      \
     nullptr,                                                                                      \
     0,                                                                                            \
     kMaxStoredInt,                                                                                \
     false,                                                                                        \
     rule,                                                                                         \
     &CQxSettings::m_##name,                                                                       \
     nullptr},
#define QX_INT_IN(section, name, dflt, low, high, rule)                                            \
    {#section,                                                                                     \
     #name,                                                                                        \
     Row::kInt,                                                                                    \
     dflt,                                                                                         \
     nullptr,                                                                                      \
     nullptr,                                                                                      \
     low,                                                                                          \
     high,                                                                                         \
     true,                                                                                         \
     rule,                                                                                         \
     &CQxSettings::m_##name,                                                                       \
     nullptr},
#define QX_TEXT(section, name, dflt, env, rule)                                                    \
    {#section, #name, Row::kText, 0, dflt, env, 0, 0, false, rule, nullptr, &CQxSettings::m_##name},
#define QX_RECT(section, name, dflt)                                                               \
    {#section, #name, Row::kRect, 0, dflt, nullptr, 0, 0, false, kPlain, nullptr, nullptr},
#include "CQxSettingsList.h"
#undef QX_INT
#undef QX_INT_IN
#undef QX_TEXT
#undef QX_RECT
};

#define QX_INT(section, name, dflt, rule)                                                          \
    bool CQxSettings::Set##name(int value)                                                         \
    {                                                                                              \
        return StoreInt(kRows[kRow##name], value);                                                 \
    }
#define QX_INT_IN(section, name, dflt, low, high, rule) QX_INT(section, name, dflt, rule)
#define QX_TEXT(section, name, dflt, env, rule)                                                    \
    bool CQxSettings::Set##name(const std::wstring& value)                                         \
    {                                                                                              \
        return StoreText(kRows[kRow##name], value);                                                \
    }
#define QX_RECT(section, name, dflt)
#include "CQxSettingsList.h"
#include "QxResourceIds.h"
#undef QX_INT
#undef QX_INT_IN
#undef QX_TEXT
#undef QX_RECT

struct CQxSettings::Notes
{
    std::vector<int> client, user;
    std::vector<int> registryErrors;
};

namespace
{
constexpr const char* kRecentPortKey = "Recent Port List";
constexpr const char* kAssocKeys[] = {"Associations", "DiffAssocs", "MergeAssocs"};
// The room an environment variable has: 254 characters and the null.
constexpr size_t kMaxEnvironmentText = 254;
constexpr size_t kMaxAssocName = 2047;
constexpr size_t kMaxAssocData = 2048;

std::string Lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

std::wstring TrimRight(std::wstring s)
{
    while (!s.empty() && std::iswspace(static_cast<wint_t>(s.back())))
        s.pop_back();
    return s;
}

// The number at the start of the text, as the C runtime reads it:
// leading white space and a sign allowed, no digits give 0. Saturates
// instead of overflowing.
long long LeadingNumber(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        if (value < (1LL << 40)) value = value * 10 + (text[i] - L'0');
    return negative ? -value : value;
}

int ClampToInt(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// A variable of the process environment, taken as the store's
// environment lookup takes it: set, not empty, at most 254 characters.
bool EnvironmentText(const char* name, std::wstring& out)
{
    if (!name || !*name) return false;
    const char* value = getenv(name);
    if (!value || !*value) return false;
    std::wstring text = WideFromUtf8(value);
    if (text.size() > kMaxEnvironmentText) return false;
    out = text;
    return true;
}

// "<temporary folder>/quorl-files-<uid>", the temporary folder chosen by
// the platform's rule (TMPDIR, TEMP, TMP, else /tmp). One folder per
// account: the commands create it 0700 and refuse one that is not the
// user's own, so nobody else can plant or swap the copies in it.
std::wstring TempFilesDefault()
{
    const std::string own = "/quorl-files-" + std::to_string(geteuid());
    std::string folder = "/tmp";
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        if (const char* v = getenv(name); v && *v)
        {
            folder = v;
            break;
        }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.size() + own.size() >= PATH_MAX) folder = "/tmp";
    return WideFromUtf8(folder == "/" ? own : folder + own);
}

// The user's time format (as LC_TIME gives it, without touching the
// process locale) is a 24-hour one unless it uses a 12-hour field.
bool LocaleUses24Hour()
{
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (!loc) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    if (!loc) return true;
    std::string format = nl_langinfo_l(T_FMT, loc);
    freelocale(loc);
    return format.find("%I") == std::string::npos && format.find("%l") == std::string::npos &&
           format.find("%r") == std::string::npos;
}

// The integer read rule on a stored text (null: absent).
bool IntRule(const std::wstring* stored, int defaultValue, int low, int high, int repair, int& out)
{
    if (!stored || stored->empty())
    {
        out = defaultValue;
        return false;
    }
    long long v = LeadingNumber(*stored);
    if (v < low || v > high)
    {
        out = repair;
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// The part of a connection text before its first "@", when that "@" is
// not at the start.
std::wstring ConnectionPart(const std::wstring& text)
{
    size_t at = text.find(L'@');
    return at != std::wstring::npos && at > 0 ? text.substr(0, at) : text;
}
} // namespace

int PopCommaInt(std::wstring& text)
{
    size_t comma = text.find(L',');
    std::wstring head = comma == std::wstring::npos ? text : text.substr(0, comma);
    text = comma == std::wstring::npos ? std::wstring() : text.substr(comma + 1);
    return ClampToInt(LeadingNumber(head));
}

CQxSettings::CQxSettings() = default;
CQxSettings::~CQxSettings() = default;

// ---------------------------------------------------------------------------
// Read and write rules

bool CQxSettings::StoredText(const std::string& section, const std::string& name,
                             std::wstring& out) const
{
    if (m_pSnapshot)
    {
        std::string key = Lower(section);
        auto sec = m_pSnapshot->find(key);
        if (sec == m_pSnapshot->end())
        {
            std::map<std::string, std::wstring> values;
            std::vector<std::pair<std::string, platform::RegistryValue>> list;
            m_Profile.ReadSection(section, list);
            for (auto& [n, v] : list)
                if (v.type == platform::RegistryValue::kString)
                    values.emplace(Lower(n), WideFromUtf8(v.text));
            sec = m_pSnapshot->emplace(key, std::move(values)).first;
        }
        auto it = sec->second.find(Lower(name));
        if (it == sec->second.end() || it->second.empty()) return false;
        out = it->second;
        return true;
    }
    std::wstring text;
    if (m_Profile.GetProfileString(section, name, text) != 0 || text.empty()) return false;
    out = text;
    return true;
}

bool CQxSettings::ReadString(std::wstring& target, const std::string& section,
                             const std::string& name, const char* environmentVariable,
                             const std::wstring& defaultText)
{
    if (StoredText(section, name, target)) return true;
    // Taken from the environment it is written back like a default, so
    // the variable counts only until then.
    if (!EnvironmentText(environmentVariable, target)) target = defaultText;
    return false;
}

bool CQxSettings::ReadIntValue(int& target, const std::string& section, const std::string& name,
                               int defaultValue)
{
    std::wstring text;
    bool stored = StoredText(section, name, text);
    return IntRule(stored ? &text : nullptr, defaultValue, 0, kMaxStoredInt, kOutOfRangeInt,
                   target);
}

bool CQxSettings::ReadInt(std::atomic<int>& target, const std::string& section,
                          const std::string& name, int defaultValue)
{
    int value = 0;
    bool ok = ReadIntValue(value, section, name, defaultValue);
    target.store(value);
    return ok;
}

bool CQxSettings::WriteValue(const std::wstring& text, const std::string& section,
                             const std::string& name)
{
    if (m_pSnapshot)
    {
        // Later rows of the load see what an earlier one wrote.
        auto sec = m_pSnapshot->find(Lower(section));
        if (sec != m_pSnapshot->end()) sec->second[Lower(name)] = text;
    }
    if (m_pPending)
    {
        if (m_pPending->empty() || m_pPending->back().first != section)
            m_pPending->push_back({section, {}});
        m_pPending->back().second.emplace_back(name, text);
        return m_Profile.Ready();
    }
    return m_Profile.WriteProfileString(section, name, text) == 0;
}

bool CQxSettings::DeleteValue(const std::string& section, const std::string& name)
{
    if (m_pSnapshot)
    {
        auto sec = m_pSnapshot->find(Lower(section));
        if (sec != m_pSnapshot->end()) sec->second.erase(Lower(name));
    }
    int rc = m_Profile.DeleteProfileValue(section, name);
    return rc == 0 || rc == ENOENT;
}

bool CQxSettings::StoreInt(const Row& row, int value)
{
    if (row.rule == kAtLeast1000 && value < 1000) value = 1000;
    if (row.rule == kCrashReport && m_pHost) m_pHost->SetCrashReportEnabled(value == 1);
    std::lock_guard<std::mutex> hold(m_WriteLock);
    (this->*row.intMember).store(value);
    return WriteValue(std::to_wstring(value), row.section, row.name);
}

bool CQxSettings::StoreText(const Row& row, std::wstring value)
{
    // A folder keeps no trailing separator ("/" alone stays).
    if ((row.rule == kStripTrailingSep || row.rule == kTempFiles) && value.size() >= 2 &&
        value.back() == L'/')
        value.pop_back();
    std::lock_guard<std::mutex> hold(m_WriteLock);
    (this->*row.textMember).Set(value);
    return WriteValue(value, row.section, row.name);
}

// ---------------------------------------------------------------------------
// Loading

std::wstring CQxSettings::DefaultText(const Row& row) const
{
    switch (row.rule)
    {
    case kTempFiles:
        return TempFilesDefault();
    case kResourceText:
        return m_pHost ? m_pHost->LoadStringResource(IDS_DIALOG_FONT_FACE_DEFAULT) : std::wstring();
    default:
        return row.textDefault;
    }
}

int CQxSettings::DefaultInt(const Row& row) const
{
    switch (row.rule)
    {
    case kTabWidthDefault:
        return m_TabWidth.load();
    case kOwnerFlagDefault:
        return m_LabelFilterByOwner.IsEmpty() ? 0 : 1;
    case kLocaleClock:
        return LocaleUses24Hour() ? 1 : 0;
    case kResourceNumber:
        return m_pHost ? ClampToInt(LeadingNumber(
                             m_pHost->LoadStringResource(IDS_DIALOG_FONT_SIZE_DEFAULT)))
                       : 0;
    default:
        return row.intDefault;
    }
}

void CQxSettings::LoadRow(const Row& row)
{
    if (row.kind == Row::kRect)
    {
        LoadWindowPosition(row);
        return;
    }
    if (row.kind == Row::kInt)
    {
        if (row.rule == kNotRead)
        {
            StoreInt(row, 0);
            return;
        }
        int defaultValue = DefaultInt(row);
        std::wstring text;
        bool stored = StoredText(row.section, row.name, text);
        int value = 0;
        int repair = row.repairToDefault ? defaultValue : kOutOfRangeInt;
        bool kept =
            IntRule(stored ? &text : nullptr, defaultValue, row.low, row.high, repair, value);
        // A font size of 0, stored by a start whose module lacked the
        // default, is no size: it becomes the module's default.
        if (kept && row.rule == kResourceNumber && value == 0 && defaultValue > 0)
            kept = false, value = defaultValue;
        if (kept)
        {
            (this->*row.intMember).store(value);
            if (row.rule == kCrashReport && m_pHost) m_pHost->SetCrashReportEnabled(value == 1);
            return;
        }
        StoreInt(row, value);
        // A stored "ResolveWhtSp" is the user's: only an absent one
        // takes the merge flag's value.
        std::wstring resolve;
        if (row.rule == kAlsoResolveWhtSp && !StoredText("Options", "ResolveWhtSp", resolve))
            SetResolveWhtSp(value);
        return;
    }

    std::wstring value;
    bool ok = ReadString(value, row.section, row.name, row.environment, DefaultText(row));
    if (row.rule == kTempFiles)
    {
        StoreText(row, TrimRight(value));
        return;
    }
    // An empty font face is repaired to the module's default likewise.
    if (ok && row.rule == kResourceText && value.empty())
    {
        value = DefaultText(row);
        ok = value.empty();
    }
    if (ok)
    {
        (this->*row.textMember).Set(value);
        return;
    }
    StoreText(row, value);
    if (row.rule == kFirstRun)
    {
        m_bFirstRun = 1;
        RegisterSoundEvents();
    }
    else if (row.rule == kHostFilter)
        m_bHostFilterPending = 1;
}

void CQxSettings::LoadWindowPosition(const Row& row)
{
    std::wstring text;
    if (!ReadString(text, row.section, row.name, nullptr, row.textDefault))
        SetWindowPosition(Rect{});
    long long field[4];
    for (long long& f : field)
    {
        f = PopCommaInt(text);
        if (f < 0) f = 0;
    }
    std::lock_guard<std::mutex> hold(m_RectLock);
    m_WindowPosition = {ClampToInt(field[0]), ClampToInt(field[1]), ClampToInt(field[0] + field[2]),
                        ClampToInt(field[1] + field[3])};
}

bool CQxSettings::LoadSettings()
{
    // 1. Connection values: empty, then the defaults the client library
    // resolves now. "@" matches no name, so the first change is reported.
    {
        std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
        m_Port = m_User = m_Client = m_Password = m_Charset = ConnValue{};
        m_LastClient = m_LastPermClient = m_LastUser = m_LastPermUser = L"@";
        RefreshLocked(true);
        RefreshLocked(false);
        UpdateUserAtClientLocked();
    }

    std::map<std::string, std::map<std::string, std::wstring>> snapshot;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::wstring>>>> pending;
    m_pSnapshot = &snapshot;
    m_pPending = &pending;

    // 2-4. The single values, "Options", "Settings" and "Layout" in order.
    for (const Row& row : kRows)
        LoadRow(row);
    m_pPending = nullptr;
    for (const auto& [section, values] : pending)
        m_Profile.WriteProfileStrings(section, values);

    // 5. The tool, bookmark and favorite slots; never written back.
    LoadSlots();

    // 6. The recent lists; never written back. Recent ports, each with
    // its character set.
    LoadRecentLists();
    {
        std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
        for (int i = 0; i < kRecentPorts; ++i)
        {
            std::string n = std::to_string(i);
            ReadString(m_RecentPort[i], kRecentPortKey, "Port" + n, nullptr, {});
            ReadString(m_RecentPortCharset[i], kRecentPortKey, "Charset" + n, nullptr, {});
        }
    }

    // 7. This run may start with the last connection used.
    if (m_QxStartWith.load() == 0) StartWithLastConnection();

    m_pSnapshot = nullptr;

    // 8. The association lists.
    LoadAssociations();
    LoadDiffAssociations();
    LoadMergeAssociations();
    return true;
}

CQxSettings::Rect CQxSettings::GetWindowPosition() const
{
    std::lock_guard<std::mutex> hold(m_RectLock);
    return m_WindowPosition;
}

bool CQxSettings::SetWindowPosition(const Rect& rect)
{
    std::lock_guard<std::mutex> hold(m_WriteLock);
    {
        std::lock_guard<std::mutex> holdRect(m_RectLock);
        m_WindowPosition = rect;
    }
    long long width = static_cast<long long>(rect.right) - rect.left;
    long long height = static_cast<long long>(rect.bottom) - rect.top;
    std::wstring text = std::to_wstring(rect.left) + L"," + std::to_wstring(rect.top) + L"," +
                        std::to_wstring(ClampToInt(width)) + L"," +
                        std::to_wstring(ClampToInt(height));
    return WriteValue(text, kRows[kRowWindowPosition].section, kRows[kRowWindowPosition].name);
}

// ---------------------------------------------------------------------------
// Registry functions outside the program key

void CQxSettings::RegisterSoundEvents()
{
    platform::RegistryStore* store = m_Profile.UserStore();
    if (!store) return;
    static const char* const kEvents[][2] = {
        {"TessarynCompleted", "Tessaryn: Task Completed"},
        {"TessarynWarning", "Tessaryn: Warning"},
        {"TessarynError", "Tessaryn: Error"},
    };
    bool first = true;
    for (const auto& e : kEvents)
    {
        int rc = store->SetString(std::string("AppEvents\\EventLabels\\") + e[0], "", e[1]);
        if (rc && first) ReportRegistryError(rc);
        first = false;
    }
    for (const auto& e : kEvents)
        store->CreateKey(std::string("AppEvents\\Schemes\\Apps\\.Default\\") + e[0]);
}

bool CQxSettings::TestMachineEnviroWrite()
{
    platform::RegistryStore machine(platform::RegistryStore::kMachine);
    int rc = machine.SetString(kEnviroKey, "Quorl", "test");
    if (rc) ReportRegistryError(rc);
    return rc == 0;
}

void CQxSettings::ReportRegistryError(int code)
{
    if (m_pHost) m_pHost->ShowRegistryError(WideFromUtf8(platform::ErrnoText(code)));
}

// ---------------------------------------------------------------------------
// Connection values

void CQxSettings::ApplyCommon(ConnValue& v, const std::wstring& value, bool clearRun,
                              bool permanent, bool writeThrough)
{
    if (!permanent)
    {
        v.run = value == v.def ? std::wstring() : value;
        return;
    }
    if (clearRun)
        v.run.clear();
    else if (!v.def.empty() && v.run.empty())
        v.run = v.def; // this run goes on with what it used
    else if (v.run == value && value == v.def)
        v.run.clear();
    if (writeThrough || v.def.empty()) v.def = value;
}

void CQxSettings::Deliver(Notes& notes)
{
    if (!m_pHost) return;
    for (int code : notes.registryErrors)
        ReportRegistryError(code);
    for (int w : notes.client)
        m_pHost->PostClientChanged(w);
    for (int w : notes.user)
        m_pHost->PostUserChanged(w);
}

std::wstring CQxSettings::GetPort(bool defaultOnly) const
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    return defaultOnly ? m_Port.def : m_Port.InEffect();
}

std::wstring CQxSettings::GetPassword(bool defaultOnly) const
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    return defaultOnly ? m_Password.def : m_Password.InEffect();
}

std::wstring CQxSettings::GetCharset(bool defaultOnly) const
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    std::wstring v = defaultOnly ? m_Charset.def : m_Charset.InEffect();
    return v == L"none" ? std::wstring() : v;
}

void CQxSettings::RefreshLocked(bool isClient)
{
    if (!m_pEnviro) return;
    ConnValue& v = isClient ? m_Client : m_User;
    std::wstring now = isClient ? m_pEnviro->GetDefaultClient() : m_pEnviro->GetDefaultUser();
    if (now == v.def) return;
    if (v.run.empty()) v.run = v.def;
    v.def = now;
}

std::wstring CQxSettings::GetClient(bool refresh)
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    if (!refresh) return m_Client.InEffect();
    RefreshLocked(true);
    return m_Client.def;
}

std::wstring CQxSettings::GetUser(bool refresh)
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    if (!refresh) return m_User.InEffect();
    RefreshLocked(false);
    return m_User.def;
}

bool CQxSettings::SetPort(const std::wstring& port, bool clearRun, bool permanent,
                          bool writeThrough)
{
    // Sent, so it must not wait on a lock the UI thread may want.
    if (GetPort(false) != port && m_pHost) m_pHost->SendPortChanging();
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    bool ok = true;
    if (permanent && writeThrough) ok = m_pEnviro && m_pEnviro->SavePort(port);
    ApplyCommon(m_Port, port, clearRun, permanent, writeThrough);
    if (!ok)
    {
        m_bCharsetGiven = 0;
        return false;
    }
    if (m_bCharsetGiven.load() || (permanent && !m_Port.run.empty()))
    {
        m_bCharsetGiven = 0;
        return true;
    }
    // A port used before brings back the character set used with it.
    for (int i = 0; i < kRecentPorts; ++i)
    {
        std::wstring recent = TrimRight(m_RecentPort[i]);
        if (!recent.empty() && recent == port)
        {
            std::wstring charset = m_RecentPortCharset[i];
            SetCharsetLocked(charset, true, false, false);
            break;
        }
    }
    AddRecentPortLocked(port, GetCharset(false));
    return true;
}

bool CQxSettings::SetCharset(const std::wstring& charset, bool clearRun, bool permanent,
                             bool writeThrough)
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    return SetCharsetLocked(charset, clearRun, permanent, writeThrough);
}

bool CQxSettings::SetCharsetLocked(const std::wstring& charset, bool clearRun, bool permanent,
                                   bool writeThrough)
{
    m_bCharsetGiven = 0;
    bool ok = true;
    if (permanent && writeThrough) ok = m_pEnviro && m_pEnviro->SaveCharset(charset);
    std::wstring value = charset.empty() ? L"none" : charset;
    ApplyCommon(m_Charset, value, clearRun, permanent, writeThrough);
    AddRecentPortLocked(m_Port.InEffect(), value);
    return ok;
}

bool CQxSettings::SetPassword(const std::wstring& password, bool clearRun, bool permanent,
                              bool writeThrough)
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    return SetPasswordLocked(password, clearRun, permanent, writeThrough);
}

bool CQxSettings::SetPasswordLocked(const std::wstring& password, bool clearRun, bool permanent,
                                    bool writeThrough)
{
    bool ok = true;
    if (permanent && writeThrough) ok = m_pEnviro && m_pEnviro->SavePassword(password);
    ApplyCommon(m_Password, password, clearRun, permanent, writeThrough);
    return ok;
}

bool CQxSettings::SetClient(const std::wstring& client, bool clearRun, bool permanent,
                            bool writeThrough)
{
    Notes notes;
    bool ok;
    {
        std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
        ok = SetNameLocked(true, client, clearRun, permanent, writeThrough, notes);
    }
    Deliver(notes);
    return ok;
}

bool CQxSettings::SetUser(const std::wstring& user, bool clearRun, bool permanent,
                          bool writeThrough)
{
    Notes notes;
    bool ok;
    {
        std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
        ok = SetNameLocked(false, user, clearRun, permanent, writeThrough, notes);
    }
    Deliver(notes);
    return ok;
}

// SetClient and SetUser: the same steps on the client's or the user's members.
bool CQxSettings::SetNameLocked(bool isClient, const std::wstring& name, bool clearRun,
                                bool permanent, bool writeThrough, Notes& notes)
{
    ConnValue& v = isClient ? m_Client : m_User;
    std::wstring& last = isClient ? m_LastClient : m_LastUser;
    std::wstring& lastPermanent = isClient ? m_LastPermClient : m_LastPermUser;
    std::vector<int>& posts = isClient ? notes.client : notes.user;
    const char* valueName = isClient ? "QXCLIENT" : "QXUSER";

    bool ok = true;
    if (permanent && writeThrough)
    {
        if (!v.def.empty()) lastPermanent = v.def;
        // What the environment key held before, to put back when the
        // client library then resolves another name (a stronger source,
        // such as the process environment, wins over the key).
        platform::RegistryStore* store = m_Profile.UserStore();
        std::string previous;
        bool hadPrevious = false;
        if (store)
        {
            int rc = store->GetString(kEnviroKey, valueName, previous);
            hadPrevious = rc == 0;
            // Absent is no error: the key holds no name yet.
            if (rc && rc != ENOENT) notes.registryErrors.push_back(rc);
        }
        ok = m_pEnviro && (isClient ? m_pEnviro->SaveClient(name) : m_pEnviro->SaveUser(name));
        if (ok)
        {
            std::wstring resolved =
                isClient ? m_pEnviro->GetDefaultClient() : m_pEnviro->GetDefaultUser();
            if (resolved != name)
            {
                SetNameLocked(isClient, resolved, clearRun, true, false, notes);
                if (clearRun) SetNameLocked(isClient, name, true, false, false, notes);
                if (store)
                {
                    int rc = hadPrevious ? store->SetString(kEnviroKey, valueName, previous)
                                         : store->DeleteValue(kEnviroKey, valueName);
                    if (rc && rc != ENOENT) notes.registryErrors.push_back(rc);
                }
                return false;
            }
        }
    }

    ApplyCommon(v, name, clearRun, permanent, writeThrough);
    if (last != name)
    {
        posts.push_back(0);
        last = name;
        // Another user: the password of this run was not theirs.
        if (!isClient) SetPasswordLocked(std::wstring(), true, false, false);
    }
    if (writeThrough && lastPermanent != name)
    {
        posts.push_back(1);
        lastPermanent = name;
    }
    UpdateUserAtClientLocked();
    return ok;
}

void CQxSettings::SetHost(const std::wstring& host)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
        m_Host = host;
    }
    // The first host reported fills a host filter that was never stored.
    if (m_bHostFilterPending.load() && m_ClientFilterHost.IsEmpty() &&
        m_bHostFilterPending.exchange(0))
        SetClientFilterHost(host);
}

std::wstring CQxSettings::GetHost() const
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    return m_Host;
}

void CQxSettings::UpdateUserAtClient()
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    UpdateUserAtClientLocked();
}

void CQxSettings::UpdateUserAtClientLocked()
{
    m_UserAtClient = m_User.InEffect() + L"@" + m_Client.InEffect();
}

std::wstring CQxSettings::GetUserAtClient() const
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    return m_UserAtClient;
}

std::wstring CQxSettings::GetStoredPassword() const
{
    std::wstring result;
    std::string stored;
    platform::RegistryStore* store = m_Profile.UserStore();
    if (store && store->GetString(kEnviroKey, "QXPASSWD", stored) == 0)
    {
        // The key holds a reference to the protected store; an unmarked
        // value is one written in the clear before, and reads as itself.
        std::string secret;
        int rc = ENOTSUP;
        if (m_pProtected)
            rc = m_pProtected->Reveal(stored, secret);
        else if (!platform::ProtectedStore::IsReference(stored))
            secret = stored, rc = 0;
        if (rc == 0)
        {
            secret.resize(strnlen(secret.c_str(), secret.size()));
            std::wstring text = WideFromUtf8(secret);
            if (text.size() <= 255) result = text;
        }
    }
    if (result.empty()) EnvironmentText("QXPASSWD", result);
    return result;
}

void CQxSettings::StartWithLastConnection()
{
    std::wstring text = ConnectionPart(GetRecentPcu(0));
    std::wstring port;
    size_t first = std::wstring::npos;
    if (!text.empty() && text[0] == L'"')
    {
        size_t close = text.find(L'"', 1);
        if (close != std::wstring::npos)
        {
            port = text.substr(1, close - 1);
            first = text.find(L' ', close + 1);
        }
    }
    else
    {
        first = text.find(L' ');
        if (first != std::wstring::npos) port = text.substr(0, first);
    }
    size_t second = first == std::wstring::npos ? first : text.find(L' ', first + 1);
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    if (first != std::wstring::npos && first > 0 && second != std::wstring::npos)
    {
        m_Port.run = port;
        m_Client.run = text.substr(first + 1, second - first - 1);
        m_User.run = text.substr(second + 1);
    }
    UpdateUserAtClientLocked();
}

// ---------------------------------------------------------------------------
// Recent ports

std::wstring CQxSettings::GetRecentPort(int index) const
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    return index >= 0 && index < kRecentPorts ? m_RecentPort[index] : std::wstring();
}

void CQxSettings::AddRecentPort(const std::wstring& port, const std::wstring& charset)
{
    std::lock_guard<std::recursive_mutex> hold(m_ConnLock);
    AddRecentPortLocked(port, charset);
}

void CQxSettings::AddRecentPortLocked(const std::wstring& port, const std::wstring& charset)
{
    if (port.empty() || port.find(L'@') != std::wstring::npos) return;
    std::array<std::wstring, kRecentPorts> ports, charsets;
    ports[0] = port;
    charsets[0] = charset;
    int n = 1;
    for (int i = 0; i < kRecentPorts && n < kRecentPorts; ++i)
    {
        std::wstring p = TrimRight(m_RecentPort[i]);
        if (p.empty() || p == port) continue;
        ports[n] = p;
        charsets[n++] = m_RecentPortCharset[i];
    }
    m_RecentPort = ports;
    m_RecentPortCharset = charsets;
    // One change of the store for the whole list: a start sets the port
    // more than once, and each change reads and rewrites the store.
    std::vector<std::pair<std::string, std::wstring>> values;
    for (int i = 0; i < kRecentPorts; ++i)
    {
        std::string n = std::to_string(i);
        values.emplace_back("Port" + n, ports[i]);
        values.emplace_back("Charset" + n, charsets[i]);
    }
    m_Profile.WriteProfileStrings(kRecentPortKey, values);
}

// ---------------------------------------------------------------------------
// File associations

void CQxSettings::LoadAssocList(AssocList list)
{
    std::vector<std::pair<std::string, platform::RegistryValue>> values;
    m_Profile.ReadSection(kAssocKeys[list], values);
    std::vector<std::wstring> entries;
    for (const auto& [name, value] : values)
    {
        if (value.type != platform::RegistryValue::kString || value.text.empty()) continue;
        // An entry longer than its room is passed over; the
        // ones after it still load.
        std::wstring entry = WideFromUtf8(name) + L"|" + WideFromUtf8(value.text);
        if (name.size() > kMaxAssocName || value.text.size() > kMaxAssocData ||
            entry.size() > kMaxAssocName)
            continue;
        entries.insert(entries.begin(), entry);
    }
    std::lock_guard<std::mutex> hold(m_AssocLock);
    m_Assoc[list] = std::move(entries);
}

int CQxSettings::FindAssoc(AssocList list, const std::wstring& ext) const
{
    std::lock_guard<std::mutex> hold(m_AssocLock);
    return FindAssocLocked(list, ext);
}

int CQxSettings::FindAssocLocked(AssocList list, const std::wstring& ext) const
{
    const auto& entries = m_Assoc[list];
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const std::wstring& e = entries[i];
        if (e.size() <= ext.size() || e[ext.size()] != L'|') continue;
        bool same = true;
        for (size_t k = 0; k < ext.size() && same; ++k)
            same = std::towlower(static_cast<wint_t>(e[k])) ==
                   std::towlower(static_cast<wint_t>(ext[k]));
        if (same) return static_cast<int>(i);
    }
    return -1;
}

std::wstring CQxSettings::GetAssoc(AssocList list, const std::wstring& ext) const
{
    std::lock_guard<std::mutex> hold(m_AssocLock);
    int at = FindAssocLocked(list, ext);
    if (at < 0) return {};
    const std::wstring& e = m_Assoc[list][at];
    return e.substr(e.find(L'|') + 1);
}

bool CQxSettings::SetAssoc(AssocList list, const std::wstring& ext, const std::wstring& program)
{
    {
        std::lock_guard<std::mutex> hold(m_AssocLock);
        int at = FindAssocLocked(list, ext);
        auto& entries = m_Assoc[list];
        if (at >= 0 && !program.empty())
            entries[at] = ext + L"|" + program;
        else if (at >= 0)
            entries.erase(entries.begin() + at);
        else if (!program.empty())
            entries.insert(entries.begin(), ext + L"|" + program);
    }
    platform::RegistryStore* store = m_Profile.UserStore();
    if (!store) return false;
    std::string key = m_Profile.SectionKey(kAssocKeys[list]);
    std::string name = Utf8FromWide(ext);
    int rc = store->DeleteValue(key, name);
    if ((rc == 0 || rc == ENOENT) && !program.empty())
        rc = store->SetString(key, name, Utf8FromWide(program));
    return rc == 0;
}

// ---------------------------------------------------------------------------
// Recent lists

struct CQxSettings::RecentKey
{
    const char* key;
    const char* valuePrefix;
    int slots;
};

const CQxSettings::RecentKey CQxSettings::kRecentKeys[kRecentLists] = {
    {"Recent Tool Arg List", "Arg", kRecentToolArgs},
    {"Recent Find String List", "FindStr", kRecentFindStrs},
    {"Recent Viewer List", "File", kRecentViewers},
    {"Recent Filter List", "Filter", kRecentFilters},
    {"Recent Chg Filter List", "Filter", kRecentChgFilters},
    {"Recent Charset List", "Charset", kRecentCharsets},
    {"Recent Port-Client-User List", "Pcu", kRecentPcus},
};

namespace
{
// What a first start offers as recent character sets.
const wchar_t* const kKnownCharsets[] = {L"shiftjis", L"winansi",    L"eucjp",       L"iso8859-1",
                                         L"utf8",     L"iso8859-15", L"macosroman",  L"iso8859-5",
                                         L"cp1251",   L"koi8-r",     L"utf16le-bom", L"utf8-bom"};

// The connection of a recent or favorite text: before its first "@" (not
// at the start) without trailing white space, else the whole text.
std::wstring ConnectionOf(const std::wstring& text)
{
    size_t at = text.find(L'@');
    return at != std::wstring::npos && at > 0 ? TrimRight(text.substr(0, at)) : text;
}

// The text after the first "@" when that "@" is not at the start.
bool PathAfterAt(const std::wstring& text, std::wstring& path)
{
    size_t at = text.find(L'@');
    if (at == std::wstring::npos || at == 0) return false;
    path = text.substr(at + 1);
    return true;
}
} // namespace

void CQxSettings::LoadRecentLists()
{
    std::lock_guard<std::mutex> hold(m_ListLock);
    for (int list = 0; list < kRecentLists; ++list)
    {
        const RecentKey& k = kRecentKeys[list];
        std::vector<std::wstring>& slots = m_Recent[list];
        slots.assign(size_t(k.slots), std::wstring());
        for (int i = 0; i < k.slots; ++i)
        {
            std::wstring dflt;
            if (list == kRecentCharset && i < int(std::size(kKnownCharsets)))
                dflt = kKnownCharsets[i];
            ReadString(slots[i], k.key, k.valuePrefix + std::to_string(i), nullptr, dflt);
        }
    }
    std::lock_guard<std::recursive_mutex> holdConn(m_ConnLock);
    for (int i = 0; i < kRecentPorts; ++i)
    {
        std::string n = std::to_string(i);
        ReadString(m_RecentPort[i], kRecentPortKey, "Port" + n, nullptr, {});
        ReadString(m_RecentPortCharset[i], kRecentPortKey, "Charset" + n, nullptr, {});
    }
}

std::wstring CQxSettings::GetRecent(RecentList list, int index) const
{
    std::lock_guard<std::mutex> hold(m_ListLock);
    const std::vector<std::wstring>& slots = m_Recent[list];
    return index >= 0 && size_t(index) < slots.size() ? slots[index] : std::wstring();
}

std::wstring CQxSettings::GetRecentViewerName(int index) const
{
    // A program path is a local one: its name follows the last '/'.
    std::wstring program = GetRecentViewer(index);
    size_t slash = program.rfind(L'/');
    return slash == std::wstring::npos ? program : program.substr(slash + 1);
}

bool CQxSettings::WriteRecentLocked(RecentList list)
{
    const RecentKey& k = kRecentKeys[list];
    std::vector<std::pair<std::string, std::wstring>> values;
    for (int i = 0; i < k.slots; ++i)
        values.emplace_back(k.valuePrefix + std::to_string(i), m_Recent[list][i]);
    return m_Profile.WriteProfileStrings(k.key, values) == 0;
}

void CQxSettings::AddRecent(RecentList list, const std::wstring& given)
{
    std::wstring text = list == kRecentChgFilter ? TrimRight(given) : given;
    if (text.empty() || (list == kRecentCharset && text.find(L'@') != std::wstring::npos)) return;
    std::lock_guard<std::mutex> hold(m_ListLock);
    std::vector<std::wstring>& slots = m_Recent[list];
    std::vector<std::wstring> next{text};
    for (std::wstring& slot : slots)
    {
        slot = TrimRight(slot);
        if (!slot.empty() && slot != text) next.push_back(slot);
    }
    next.resize(slots.size());
    slots = std::move(next);
    WriteRecentLocked(list);
}

void CQxSettings::RemoveRecent(RecentList list, const std::wstring& text)
{
    std::lock_guard<std::mutex> hold(m_ListLock);
    const RecentKey& k = kRecentKeys[list];
    std::vector<std::wstring>& slots = m_Recent[list];
    std::vector<std::pair<std::string, std::wstring>> values;
    for (std::wstring& slot : slots)
    {
        const std::wstring compared = list == kRecentPcu ? ConnectionOf(slot) : slot;
        if (compared == text)
            slot.clear();
        else if (!slot.empty()) // the gaps of earlier removals close up too
            values.emplace_back(k.valuePrefix + std::to_string(values.size()), slot);
    }
    while (values.size() < slots.size())
        values.emplace_back(k.valuePrefix + std::to_string(values.size()), std::wstring());
    m_Profile.WriteProfileStrings(k.key, values);
}

void CQxSettings::AddRecentPcu(const std::wstring& text)
{
    if (text.empty()) return;
    SetExpandPath(std::wstring());
    std::wstring head = TrimRight(text);
    if (head.find(L'@') != std::wstring::npos) return;
    std::wstring expandPath;
    bool found = false;
    {
        std::lock_guard<std::mutex> hold(m_ListLock);
        std::vector<std::wstring>& slots = m_Recent[kRecentPcu];
        std::vector<std::wstring> next{head};
        for (std::wstring& slot : slots)
        {
            slot = TrimRight(slot);
            if (slot.empty()) continue;
            if (ConnectionOf(slot) != head)
            {
                next.push_back(slot);
                continue;
            }
            // The same connection: it comes to the head with its path.
            next[0] = slot;
            if (PathAfterAt(slot, expandPath)) found = true;
        }
        if (!found)
            for (const Slot& favorite : m_FavoriteSlots)
            {
                const std::wstring& name = favorite.text[kMenuName];
                if (name.empty() || ConnectionOf(name) != head) continue;
                std::wstring path;
                if (PathAfterAt(name, path))
                {
                    expandPath = path.substr(0, path.find(L'#'));
                    found = true;
                }
                break;
            }
        next.resize(slots.size());
        slots = std::move(next);
        WriteRecentLocked(kRecentPcu);
    }
    if (found) SetExpandPath(expandPath);
}

bool CQxSettings::SaveConnectionExpandPath(const std::wstring& path)
{
    std::lock_guard<std::mutex> hold(m_ListLock);
    std::wstring& first = m_Recent[kRecentPcu][0];
    std::wstring connection = TrimRight(ConnectionPart(first));
    if (connection.empty()) return false;
    if (!path.empty()) first = connection + L"@" + path;
    for (int i = 0; i < kFavoriteSlots; ++i)
    {
        std::wstring text = m_FavoriteSlots[i].text[kMenuName];
        if (text.empty()) continue;
        std::wstring description;
        size_t hash = text.find(L'#');
        if (hash != std::wstring::npos && hash > 0)
        {
            description = text.substr(hash + 1);
            text = TrimRight(text.substr(0, hash));
        }
        if (TrimRight(ConnectionPart(text)) != connection) continue;
        std::wstring updated = connection;
        if (!path.empty()) updated += L"@" + path;
        if (!description.empty()) updated += L"#" + description;
        StoreSlotLocked(kFavoriteSlot, kMenuName, i, updated);
        break;
    }
    return m_Profile.WriteProfileString(kRecentKeys[kRecentPcu].key, "Pcu0", first) == 0;
}

// ---------------------------------------------------------------------------
// Tool, bookmark and favorite slots

namespace
{
const char* const kSlotKeys[] = {"Tools", "Bookmarks", "Favorites"};
const char* const kSlotValueNames[] = {
    "MenuName",  "Command",   "Arguments",       "InitialDirectory", "PromptText",
    "IsConsole", "IsPrompt",  "IsOutput2Status", "IsCloseOnExit",    "IsShowBrowse",
    "IsRefresh", "OnContext", "IsSubMenu"};
} // namespace

CQxSettings::Slot* CQxSettings::SlotAt(SlotMenu menu, int index)
{
    return const_cast<Slot*>(static_cast<const CQxSettings*>(this)->SlotAt(menu, index));
}

const CQxSettings::Slot* CQxSettings::SlotAt(SlotMenu menu, int index) const
{
    if (index < 0) return nullptr;
    switch (menu)
    {
    case kToolSlot:
        return index < kToolSlots ? &m_ToolSlots[index] : nullptr;
    case kBookmarkSlot:
        return index < kBookmarkSlots ? &m_BookmarkSlots[index] : nullptr;
    case kFavoriteSlot:
        return index < kFavoriteSlots ? &m_FavoriteSlots[index] : nullptr;
    default:
        return nullptr;
    }
}

void CQxSettings::LoadSlots()
{
    std::lock_guard<std::mutex> hold(m_ListLock);
    const int counts[] = {kToolSlots, kBookmarkSlots, kFavoriteSlots};
    for (int menu = 0; menu < kSlotMenus; ++menu)
    {
        // Bookmarks and favorites have a menu name and IsSubMenu only.
        std::vector<int> fields;
        for (int f = 0; f < kSlotFields; ++f)
            if (menu == kToolSlot || f == kMenuName || f == kIsSubMenu) fields.push_back(f);
        for (int i = 0; i < counts[menu]; ++i)
        {
            Slot& slot = *SlotAt(SlotMenu(menu), i);
            for (int f : fields)
            {
                std::string name = kSlotValueNames[f] + std::to_string(i);
                if (f < kSlotTexts)
                    ReadString(slot.text[f], kSlotKeys[menu], name, nullptr, {});
                else
                    ReadIntValue(slot.flag[f - kSlotTexts], kSlotKeys[menu], name, 0);
            }
        }
    }
}

std::wstring CQxSettings::GetSlotText(SlotMenu menu, SlotField field, int index) const
{
    std::lock_guard<std::mutex> hold(m_ListLock);
    const Slot* slot = SlotAt(menu, index);
    return slot ? slot->text[field] : std::wstring();
}

int CQxSettings::GetSlotFlag(SlotMenu menu, SlotField field, int index) const
{
    std::lock_guard<std::mutex> hold(m_ListLock);
    const Slot* slot = SlotAt(menu, index);
    return slot ? slot->flag[field - kSlotTexts] : 0;
}

bool CQxSettings::SetSlotText(SlotMenu menu, SlotField field, int index, const std::wstring& text)
{
    std::lock_guard<std::mutex> hold(m_ListLock);
    return StoreSlotLocked(menu, field, index, text);
}

bool CQxSettings::SetSlotFlag(SlotMenu menu, SlotField field, int index, int flag)
{
    std::lock_guard<std::mutex> hold(m_ListLock);
    return StoreSlotLocked(menu, field, index, std::to_wstring(flag));
}

// Stores the value in memory, then writes it while the slot has a menu
// name and deletes it while it has none.
bool CQxSettings::StoreSlotLocked(SlotMenu menu, SlotField field, int index,
                                  const std::wstring& text)
{
    Slot* slot = SlotAt(menu, index);
    if (!slot) return false;
    if (field < kSlotTexts)
        slot->text[field] = text;
    else
        slot->flag[field - kSlotTexts] = ClampToInt(LeadingNumber(text));
    std::string name = kSlotValueNames[field] + std::to_string(index);
    if (slot->text[kMenuName].empty()) return DeleteValue(kSlotKeys[menu], name);
    return WriteValue(text, kSlotKeys[menu], name);
}
