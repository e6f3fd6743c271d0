/*
 * Finds a language's shared module on disk, opens it with dlopen and answers lookups from the
 * tables inside it. Load walks the paths from Candidates and stops at the first that LoadFile
 * accepts; LoadFile checks the interface and both tables before it stores them, so the object is
 * either fully loaded or empty. The text pointers and views handed out point into the module and
 * end with Unload, which Load, LoadFile and the destructor also call.
 */
#include "LanguageModule.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>

namespace guiplatform
{
namespace
{
std::string Hex(unsigned n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", n);
    return buf;
}

template <class Row> bool StrictlySorted(const Row* rows, size_t count)
{
    // Equal neighbours fail too, since String and Bitmap search by halves and expect one row for
    // an id: 5, 7, 7 is refused. With no row or a single one nothing is read, so a null table with
    // count 0 passes.
    for (size_t i = 1; i < count; ++i)
        if (!(rows[i - 1].id < rows[i].id)) return false;
    return true;
}
} // namespace

LanguageModule::~LanguageModule()
{
    Unload();
}

std::string LanguageModule::FailureText(const std::string& name)
{
    // The one message that cannot come from a module.
    return "Unable to load resource DLL: " + name;
}

std::string LanguageModule::WithoutExtension(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    // The last dot may belong to a folder: in /opt/v1.2/quorl it is at 7, before the file name at
    // 10, so the path comes back whole.
    size_t dot = path.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot <= start) return path;
    return path.substr(0, dot);
}

std::string LanguageModule::Folder(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<std::string> LanguageModule::Candidates(const std::string& programPath,
                                                    const std::string& appName, unsigned language)
{
    std::vector<std::string> out;
    // A relative program path would resolve against the current folder.
    if (language == 0 || programPath.empty() || programPath[0] != '/') return out;
    const std::string dir = Folder(programPath);
    const std::string stem = WithoutExtension(programPath);
    auto add = [&](unsigned lang)
    {
        const std::string file = appName + Hex(lang) + ".so";
        out.push_back(dir + "/../resource/" + file);
        out.push_back(stem + Hex(lang) + ".so");
        out.push_back(dir + "/" + file);
    };
    // For /opt/bin/quorl, application quorl and language 0x407 this adds
    // /opt/bin/../resource/quorl407.so, then /opt/bin/quorl407.so twice, because the program's
    // file is named like the application; the same three with 409 follow.
    add(language);
    if (language != 0x409) add(0x409);
    return out;
}

std::string LanguageModule::HelpPath(const std::string& programPath, const std::string& appName,
                                     unsigned language, const std::string& given,
                                     const std::function<bool(const std::string&)>& exists)
{
    const std::string dir = Folder(programPath);
    std::vector<std::string> tries;
    if (language == 0x409)
    {
        if (exists(given)) return given;
        tries.push_back(dir + "/" + appName + ".html");
    }
    else
    {
        tries.push_back(WithoutExtension(programPath) + Hex(language) + ".html");
        tries.push_back(dir + "/" + appName + Hex(language) + ".html");
    }
    for (const std::string& t : tries)
        if (exists(t)) return t;
    // No test succeeded for this path, so the caller may get the name of a file that does not
    // exist.
    return given;
}

bool LanguageModule::Load(const std::string& programPath, const std::string& appName,
                          unsigned language)
{
    Unload();
    // LoadFile sets the name on each try; clearing it here keeps an earlier name from staying when
    // there are no candidates.
    libraryName.clear();
    for (const std::string& name : Candidates(programPath, appName, language))
        if (LoadFile(name)) return true;
    return false;
}

bool LanguageModule::LoadFile(const std::string& path)
{
    Unload();
    libraryName = path;
    // A name without '/' would go through the library search: never.
    if (path.find('/') == std::string::npos) return false;
    // RTLD_NOW makes a module with unresolved functions fail here instead of at a later call;
    // RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded afterwards.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return false;
    auto abi = reinterpret_cast<uint32_t (*)()>(dlsym(h, "quorl_res_abi"));
    auto strs = reinterpret_cast<const QuorlResString* (*)(size_t*)>(dlsym(h, "quorl_res_strings"));
    auto inf = reinterpret_cast<const char* (*)(int)>(dlsym(h, "quorl_res_info"));
    auto x = reinterpret_cast<const char* (*)(size_t*)>(dlsym(h, "quorl_res_xrc"));
    auto bmps = reinterpret_cast<const QuorlResBlob* (*)(size_t*)>(dlsym(h, "quorl_res_bitmaps"));
    // The pointers are tested before abi is called, and the level before a table function runs,
    // because another level may lay out its rows differently.
    if (!abi || !strs || !inf || !x || !bmps || abi() != QUORL_LANGMOD_ABI)
    {
        dlclose(h);
        return false;
    }
    size_t nStrings = 0, nBitmaps = 0;
    const QuorlResString* s = strs(&nStrings);
    const QuorlResBlob* b = bmps(&nBitmaps);
    if ((nStrings && !s) || (nBitmaps && !b) || !StrictlySorted(s, nStrings) ||
        !StrictlySorted(b, nBitmaps))
    {
        dlclose(h);
        return false;
    }
    // Stored only now that every check has passed; each refusal above closes h and leaves the
    // object empty.
    handle = h;
    strings = s;
    stringCount = nStrings;
    bitmaps = b;
    bitmapCount = nBitmaps;
    info = inf;
    xrc = x;
    return true;
}

void LanguageModule::Unload()
{
    // The tables lie inside the module, so they are reset together with the handle; null with
    // count 0 makes String and Bitmap find nothing. libraryName stays, so that a failed load can
    // still be reported by name.
    if (handle) dlclose(handle);
    handle = nullptr;
    strings = nullptr;
    stringCount = 0;
    bitmaps = nullptr;
    bitmapCount = 0;
    info = nullptr;
    xrc = nullptr;
}

const char* LanguageModule::String(uint32_t id) const
{
    const QuorlResString* end = strings + stringCount;
    // The search stops at the first id not below the wanted one: with ids 10 and 20, asking for 15
    // stops at 20, and the equality test turns that into null.
    const QuorlResString* it = std::lower_bound(
        strings, end, id, [](const QuorlResString& row, uint32_t key) { return row.id < key; });
    return it != end && it->id == id && it->text ? it->text : nullptr;
}

std::string LanguageModule::Info(QuorlResInfo item) const
{
    const char* text = info ? info(item) : nullptr;
    return text ? text : "";
}

std::string_view LanguageModule::Xrc() const
{
    if (!xrc) return {};
    size_t size = 0;
    const char* text = xrc(&size);
    return text ? std::string_view(text, size) : std::string_view();
}

std::string_view LanguageModule::Bitmap(uint32_t id) const
{
    const QuorlResBlob* end = bitmaps + bitmapCount;
    const QuorlResBlob* it = std::lower_bound(
        bitmaps, end, id, [](const QuorlResBlob& row, uint32_t key) { return row.id < key; });
    if (it == end || it->id != id || !it->data) return {};
    return std::string_view(reinterpret_cast<const char*>(it->data), it->size);
}
} // namespace guiplatform
