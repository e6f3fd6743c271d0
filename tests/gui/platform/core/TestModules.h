// Where the test modules are, and a temporary folder to lay them out in.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testmodules
{
inline std::string Good()
{
    return QUORL_TEST_LANGMOD;
}
inline std::string NotAModule()
{
    return QUORL_TEST_NOT_LANGMOD;
}

class TempFolder
{
public:
    TempFolder()
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorl-langmod-XXXXXX";
        if (mkdtemp(pattern.data())) root = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Copies from to root/rel, making the folders.
    void Place(const std::string& from, const std::string& rel) const
    {
        std::filesystem::path to = std::filesystem::path(root) / rel;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    }
    std::string root;
};
} // namespace testmodules
