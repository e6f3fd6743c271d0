// A small language module for the loader's tests. Built twice: as a
// module, and with QUORL_TEST_NOT_A_MODULE as a shared object that lacks
// the interface.
#include "LanguageModuleAbi.h"

#ifndef QUORL_TEST_NOT_A_MODULE
namespace
{
// The ids ascend with gaps, so the tests can ask for listed ids as well as for one in between,
// such as 4.
const QuorlResString kStrings[] = {
    {3, "three"},
    {12, "Build %1"},
    {1735, "tst: %1 and %2"},
};
const char kXrc[] =
    "<?xml version=\"1.0\"?><resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">"
    "<object class=\"wxDialog\" name=\"dlg280\"><title>t</title>"
    "<object class=\"wxBoxSizer\"><object class=\"sizeritem\">"
    "<object class=\"wxButton\" "
    "name=\"ctl1301\"><label>b</label></object></object></object></object>"
    "<object class=\"wxMenuBar\" name=\"menu128\"><object class=\"wxMenu\"><label>F</label>"
    "<object class=\"wxMenuItem\" name=\"cmd32771\"><label>x</label></object>"
    "<object class=\"wxMenuItem\" name=\"cmd57665\"><label>e</label></object>"
    "</object></object></resource>";
// Only the first four bytes of the PNG signature. The tests check the size of the blob, not an
// image, so nothing more is needed.
const unsigned char kPng[] = {0x89, 'P', 'N', 'G'};
const QuorlResBlob kBitmaps[] = {{402, kPng, sizeof kPng}};
} // namespace

// C linkage keeps the names unmangled, so they can be looked up by their plain names.
extern "C"
{
    uint32_t quorl_res_abi(void)
    {
        return QUORL_LANGMOD_ABI;
    }
    const QuorlResString* quorl_res_strings(size_t* count)
    {
        *count = sizeof kStrings / sizeof kStrings[0];
        // Static data: the pointer is good only while the module stays loaded.
        return kStrings;
    }
    const char* quorl_res_info(int item)
    {
        switch (item)
        {
        case QUORL_RES_VERSION:
            return "9.9 TEST 1.0";
        case QUORL_RES_LANGUAGE:
            return "Test";
        case QUORL_RES_LEGAL:
            return "none";
        }
        // An item without a text gives null.
        return nullptr;
    }
    const char* quorl_res_xrc(size_t* size)
    {
        *size = sizeof kXrc - 1;
        // The size leaves out the literal's closing zero.
        return kXrc;
    }
    const QuorlResBlob* quorl_res_bitmaps(size_t* count)
    {
        *count = 1;
        // The count above is written by hand and has to follow kBitmaps.
        return kBitmaps;
    }
}
#else
// Gives this build an exported symbol of its own while it lacks the quorl_res functions.
extern "C" QUORL_RES_EXPORT int quorl_test_other(void)
{
    return 1;
}
#endif
