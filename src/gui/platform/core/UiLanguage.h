// The user-interface language as a Windows language id, which names the
// language module ("quorl409.so" for US English). The first of LANGUAGE
// (its first entry), LC_ALL, LC_MESSAGES and LANG that is set and not
// empty decides; C, POSIX or nothing set is 0x409. A language the table
// does not know is 0x409 as well: the English module is the fallback for
// every language, and an unknown name must not stop the start.
#pragma once

#include <cstdint>
#include <string>

namespace guiplatform
{
uint16_t UiLanguageId(const std::string& localeName);
uint16_t UiLanguageFromEnvironment();
} // namespace guiplatform
