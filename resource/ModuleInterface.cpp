// The module's C interface over its tables.
#include "LanguageModuleAbi.h"

// C linkage keeps these names unmangled, so they must match the symbols of the embedded data
// exactly.
extern "C"
{
    extern const unsigned char quorl_embedded_xrc[];
    extern const size_t quorl_embedded_xrc_size;
// Declares the bytes and the size of one image: id 377 becomes quorl_bmp377 and quorl_bmp377_size.
// An image needs a line here and a row in quorl_res_bitmaps.
#define QUORL_BITMAP(id)                                                                           \
    extern const unsigned char quorl_bmp##id[];                                                    \
    extern const size_t quorl_bmp##id##_size;
    QUORL_BITMAP(377)
    QUORL_BITMAP(400)
    QUORL_BITMAP(401)
    QUORL_BITMAP(402)
    QUORL_BITMAP(403)
    QUORL_BITMAP(410)
    QUORL_BITMAP(436)
    QUORL_BITMAP(480)
    QUORL_BITMAP(481)
    QUORL_BITMAP(482)
    QUORL_BITMAP(483)
    QUORL_BITMAP(2005)
    QUORL_BITMAP(2006)
#undef QUORL_BITMAP
}

// Declared outside the C blocks because its definition has C++ linkage; moving it into one would
// break the link.
const QuorlResString* StringTable(size_t* count);

extern "C"
{
    uint32_t quorl_res_abi(void)
    {
        return QUORL_LANGMOD_ABI;
    }

    // Writes the row count through count, which must not be null. The rows are static data, so the
    // caller must not free them.
    const QuorlResString* quorl_res_strings(size_t* count)
    {
        return StringTable(count);
    }

    const char* quorl_res_info(int item)
    {
        switch (item)
        {
        case QUORL_RES_VERSION:
            return QUORL_FILE_VERSION;
        case QUORL_RES_LANGUAGE:
            return "English (United States)";
        case QUORL_RES_LEGAL:
            return QUORL_LEGAL_TEXT;
        }
        // An item without a case above gives null, which callers have to expect.
        return nullptr;
    }

    // The length goes out through size, which must not be null; do not count on a terminating zero
    // in the bytes.
    const char* quorl_res_xrc(size_t* size)
    {
        *size = quorl_embedded_xrc_size;
        return reinterpret_cast<const char*>(quorl_embedded_xrc);
    }

    // The sizes are defined elsewhere and are not constants here, so the static table may be
    // filled on the first call; the language makes that initialisation happen once even with
    // several threads. The returned pointer stays good after the call.
    const QuorlResBlob* quorl_res_bitmaps(size_t* count)
    {
        // Toolbar strips 400 (16 colours), 401 (alpha), 410 (disabled menu
        // items); view strips 402 (16 colours), 403 (alpha); 480-483 the
        // same four for a dark background; the about box's logo 2005 (full
        // colour) and 2006 (16 colours); 377 the describe window's two
        // arrows; 436 the client workspace wizard's picture. Sorted by id.
        static const QuorlResBlob images[] = {
            {377, quorl_bmp377, quorl_bmp377_size},    {400, quorl_bmp400, quorl_bmp400_size},
            {401, quorl_bmp401, quorl_bmp401_size},    {402, quorl_bmp402, quorl_bmp402_size},
            {403, quorl_bmp403, quorl_bmp403_size},    {410, quorl_bmp410, quorl_bmp410_size},
            {436, quorl_bmp436, quorl_bmp436_size},    {480, quorl_bmp480, quorl_bmp480_size},
            {481, quorl_bmp481, quorl_bmp481_size},    {482, quorl_bmp482, quorl_bmp482_size},
            {483, quorl_bmp483, quorl_bmp483_size},    {2005, quorl_bmp2005, quorl_bmp2005_size},
            {2006, quorl_bmp2006, quorl_bmp2006_size},
        };
        *count = sizeof images / sizeof images[0];
        return images;
    }
}
