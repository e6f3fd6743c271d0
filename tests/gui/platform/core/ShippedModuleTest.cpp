// The program's own language module, as built: every string the code
// names has a text there, so a text missing from resource/strings fails
// here rather than showing an empty box.
#include "LanguageModule.h"
#include "QxResourceIds.h"

#include <gtest/gtest.h>

#include <cstring>

using guiplatform::LanguageModule;

TEST(ShippedModule, EveryNamedStringHasAText)
{
    LanguageModule m;
    ASSERT_TRUE(m.LoadFile(QUORL_SHIPPED_MODULE));
    for (uint32_t id : kQxStringIds)
    {
        const char* text = m.String(id);
        ASSERT_NE(text, nullptr) << "string " << id << " is not in the module";
        EXPECT_GT(std::strlen(text), 0u) << "string " << id << " is empty";
    }
    // The texts a start-up without them shows as an empty box or stores
    // as an empty default.
    for (uint32_t id : {IDS_ALREADY_RUNNING_QUESTION, IDS_DIALOG_FONT_FACE_DEFAULT,
                        IDS_DIALOG_FONT_SIZE_DEFAULT, IDS_COMMAND_CANCELLED, IDS_CHARSET_UNKNOWN})
        EXPECT_NE(m.String(id), nullptr) << id;
}
