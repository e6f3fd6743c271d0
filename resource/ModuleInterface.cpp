// The module's C interface over its tables.
#include "LanguageModuleAbi.h"

extern "C" {
extern const unsigned char quorl_embedded_xrc[];
extern const size_t quorl_embedded_xrc_size;
extern const unsigned char quorl_bmp2005[];
extern const size_t quorl_bmp2005_size;
extern const unsigned char quorl_bmp2006[];
extern const size_t quorl_bmp2006_size;
}

const QuorlResString* StringTable(size_t* count);

extern "C" {
uint32_t quorl_res_abi(void)
{
    return QUORL_LANGMOD_ABI;
}

const QuorlResString* quorl_res_strings(size_t* count)
{
    return StringTable(count);
}

const char* quorl_res_info(int item)
{
    switch (item)
    {
    case QUORL_RES_VERSION: return QUORL_FILE_VERSION;
    case QUORL_RES_LANGUAGE: return "English (United States)";
    case QUORL_RES_LEGAL: return QUORL_LEGAL_TEXT;
    }
    return nullptr;
}

const char* quorl_res_xrc(size_t* size)
{
    *size = quorl_embedded_xrc_size;
    return reinterpret_cast<const char*>(quorl_embedded_xrc);
}

const QuorlResBlob* quorl_res_bitmaps(size_t* count)
{
    // Sorted by id. The about box's logo, full colour and 16 colours.
    static const QuorlResBlob bitmaps[] = {
        {2005, quorl_bmp2005, quorl_bmp2005_size},
        {2006, quorl_bmp2006, quorl_bmp2006_size},
    };
    *count = sizeof bitmaps / sizeof bitmaps[0];
    return bitmaps;
}
}
