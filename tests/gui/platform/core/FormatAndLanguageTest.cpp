/*
 * Tables of input and expected result pin two text mappings: filling numbered inserts into a
 * message format, and turning a locale name into a numeric language id. The last test goes through
 * the process environment instead, adding one variable at a time to show which one decides the
 * language. Its steps build on each other, so their order matters.
 */
#include "MessageFormat.h"
#include "UiLanguage.h"

#include <gtest/gtest.h>

using namespace guiplatform;

TEST(FormatInserts, Table)
{
    const std::vector<std::string> two = {"a", "b%1"};
    struct Row
    {
        const char* format;
        const char* expect;
    } rows[] = {
        {"%1 and %2", "a and b%1"}, // inserts are not rescanned
        {"%2%1", "b%1a"},
        {"%1!s! done", "a done"},
        {"100%% %n%tx", "100% \n\tx"},
        {"stop%0here", "stop"},
        {"%3 missing", "%3 missing"},
        {"%12 too far", "%12 too far"},
        {"%q%", "%q%"},
        {"% %.%!", " .!"},
        {"%1!unclosed", "a!unclosed"},
        {"", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FormatInserts(r.format, two), r.expect) << r.format;
    std::vector<std::string> twelve(12, "x");
    // Only the twelfth insert differs, so "LL3" shows that %12 is read as one number and that %123
    // is insert 12 followed by a plain 3.
    twelve[11] = "L";
    EXPECT_EQ(FormatInserts("%12%123", twelve), "LL3"); // two digits at most
}

TEST(UiLanguage, LocaleNamesToLanguageIds)
{
    struct Row
    {
        const char* locale;
        uint16_t id;
    } rows[] = {
        {"", 0x409},
        {"C", 0x409},
        {"POSIX", 0x409},
        {"C.UTF-8", 0x409},
        {"en_US.UTF-8", 0x409},
        {"en_GB", 0x809},
        {"de_DE.UTF-8@euro", 0x407},
        {"de_AT", 0xC07},
        {"fr_FR", 0x40C},
        {"pt_BR.UTF-8", 0x416},
        {"zh_CN.GB18030", 0x804},
        {"zh_TW", 0x404},
        {"ja_JP.eucJP", 0x411},
        {"xx_YY", 0x409},
    };
    for (const Row& r : rows)
        EXPECT_EQ(UiLanguageId(r.locale), r.id) << r.locale;
}

TEST(UiLanguage, EnvironmentPrecedence)
{
    const char* vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::string>> saved;
    // A value from the caller's shell would decide the results, so all four are cleared and those
    // that were set are kept for the end.
    for (const char* v : vars)
    {
        if (const char* s = getenv(v)) saved.emplace_back(v, s);
        unsetenv(v);
    }
    EXPECT_EQ(UiLanguageFromEnvironment(), 0x409);
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(UiLanguageFromEnvironment(), 0x40C);
    // LANG stays set from here on, so this shows LC_MESSAGES outranking it.
    setenv("LC_MESSAGES", "de_DE", 1);
    EXPECT_EQ(UiLanguageFromEnvironment(), 0x407);
    setenv("LC_ALL", "", 1); // empty counts as unset
    EXPECT_EQ(UiLanguageFromEnvironment(), 0x407);
    // A colon-separated list: its first entry, ja, gives 0x411.
    setenv("LANGUAGE", "ja:en", 1);
    EXPECT_EQ(UiLanguageFromEnvironment(), 0x411);
    for (const char* v : vars)
        unsetenv(v);
    for (auto& [k, v] : saved)
        setenv(k.c_str(), v.c_str(), 1);
}
