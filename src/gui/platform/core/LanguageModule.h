// LanguageModule: the program's texts, menus, dialog templates and
// images for one user-interface language, a shared module named
// "<program path without extension><language in hex>.so" loaded with
// dlopen (quorl409.so for US English).
//
// Candidates, first that loads wins, for language L and application
// name A (the program's file name without extension), all in the
// program's own folder D:
//   D/../resource/A<L>.so, <program path without extension><L>.so,
//   D/A<L>.so; for a language other than 0x409 with none of them
//   loaded, the same three with 409. Language 0 tries nothing.
// Names are never looked up in the current folder or the library search
// path: a module is code, and those may be another user's to fill.
// A file that loads but lacks the interface, has another interface
// level or an unsorted string table counts as not found.
#pragma once

#include "LanguageModuleAbi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace guiplatform
{
class LanguageModule
{
public:
    LanguageModule() = default;
    ~LanguageModule();
    LanguageModule(const LanguageModule&) = delete;
    LanguageModule& operator=(const LanguageModule&) = delete;

    // programPath is the running program's own file; a relative one
    // gives no candidates.
    static std::vector<std::string> Candidates(const std::string& programPath,
                                               const std::string& appName, unsigned language);
    // The help file, first that exists wins: for 0x409 the given one,
    // else D/A.html; for other languages <path without extension><L>.html,
    // then D/A<L>.html; else the given one.
    static std::string HelpPath(const std::string& programPath, const std::string& appName,
                                unsigned language, const std::string& given,
                                const std::function<bool(const std::string&)>& exists);
    // The message when no module loaded; name is LibraryName().
    static std::string FailureText(const std::string& name);
    static std::string WithoutExtension(const std::string& path);
    static std::string Folder(const std::string& path);

    // Tries the candidates in order; true when one loaded. LibraryName
    // is the one loaded or the last tried (empty when none was).
    bool Load(const std::string& programPath, const std::string& appName, unsigned language);
    // One file; false when it does not load as a language module.
    bool LoadFile(const std::string& path);
    void Unload();

    bool IsLoaded() const { return handle != nullptr; }
    const std::string& LibraryName() const { return libraryName; }

    // Null when the string does not exist.
    const char* String(uint32_t id) const;
    size_t StringCount() const { return stringCount; }
    std::string Info(QuorlResInfo item) const;
    std::string_view Xrc() const;
    // Empty when there is no such image.
    std::string_view Bitmap(uint32_t id) const;

private:
    void* handle = nullptr;
    std::string libraryName;
    const QuorlResString* strings = nullptr;
    size_t stringCount = 0;
    const char* (*info)(int) = nullptr;
    const char* (*xrc)(size_t*) = nullptr;
    const QuorlResBlob* bitmaps = nullptr;
    size_t bitmapCount = 0;
};
} // namespace guiplatform
