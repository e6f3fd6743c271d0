/* The C interface of a language module: plain C types only, so that a
 * module and the program never share a C++ ABI. Every pointer stays
 * valid while the module is loaded. Bump QUORL_LANGMOD_ABI when the
 * interface changes; the loader takes only a module of its own level. */
#ifndef QUORL_LANGUAGE_MODULE_ABI_H
#define QUORL_LANGUAGE_MODULE_ABI_H

#include <stddef.h>
#include <stdint.h>

#define QUORL_LANGMOD_ABI 1u

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct QuorlResString
    {
        uint32_t id;
        const char* text; /* UTF-8 */
    } QuorlResString;

    typedef struct QuorlResBlob
    {
        uint32_t id;
        const unsigned char* data;
        size_t size;
    } QuorlResBlob;

    enum QuorlResInfo
    {
        QUORL_RES_VERSION = 0,  /* file version text */
        QUORL_RES_LANGUAGE = 1, /* language name */
        QUORL_RES_LEGAL = 2,    /* legal text */
    };

#define QUORL_RES_EXPORT __attribute__((visibility("default")))

    QUORL_RES_EXPORT uint32_t quorl_res_abi(void);
    /* Sorted by id, no id twice. */
    QUORL_RES_EXPORT const QuorlResString* quorl_res_strings(size_t* count);
    /* NULL for an unknown item. */
    QUORL_RES_EXPORT const char* quorl_res_info(int item);
    /* The menus and dialog templates: one XRC document, UTF-8. */
    QUORL_RES_EXPORT const char* quorl_res_xrc(size_t* size);
    /* PNG images, sorted by id. */
    QUORL_RES_EXPORT const QuorlResBlob* quorl_res_bitmaps(size_t* count);

#ifdef __cplusplus
}
#endif

#endif
