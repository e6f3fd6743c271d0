// The US English string table: id -> UTF-8 text, sorted by id (the
// compiler checks). Message formats take %1, %2 ... inserts.
#include "LanguageModuleAbi.h"

namespace
{
// Gaps between ids are fine, but a new row has to go at its place in the order. In the rows from
// 32771 to 33109 a newline separates a longer description from a short label, so keep both halves
// when editing. The table must stay constexpr for the check below to read it.
constexpr QuorlResString kStrings[] = {
    {3, "The desktop services could not be initialised."},
    {4, "This version of Quorl needs Linux 3.2 or later."},
    {5, "No mail program is set up to send the message."},
    {6, "Warning"},
    {7, "Error"},
    {8, "Unknown version"},
    {9, "About Quorl"},
    {11, "Language resources"},
    {12, "Build %1"},
    {13, "https://www.tessaryn.example/quorl"},
    {14, "quorl-support@tessaryn.example"},
    {15, "Quorl support request"},
    {16, "Quorl Support"},
    {17, "Quorl runs only on Linux."},
    {1654, "Password for user %1:"},
    {1735, "The command line could not be understood.\n\nUsage: quorl [-p port] [-u user] [-c client] "
           "[-C charset] [-P password] [-s path] [-S paths...] [-H path] [-I path] [-D path] "
           "[-T file] [-m number] [-i 256] [-v pane] [-q | -Q] [-( client] [-F arg]"},
    {1743, "A password may contain only ASCII characters. "},
    {1745, "Please type the password again."},
    {2034, "Quorl"},
    {2035, "Version "},
    {2184, "Quorl command line"},
    {2226, "The settings could not be stored: %1"},
    {32771, "Show what the server says about itself and this connection\nServer information"},
    {32934, "Show the pending changelists\nPending changelists"},
    {32936, "Show the branches\nBranches"},
    {32938, "Show the client workspaces\nClient workspaces"},
    {32940, "Show the jobs\nJobs"},
    {32942, "Show the labels\nLabels"},
    {32943, "Show the submitted changelists\nSubmitted changelists"},
    {32944, "Show the users\nUsers"},
    {33055, "Go to a bookmarked path\nBookmarks"},
    {33089, "Switch to a favorite connection\nFavorite connections"},
    {33109, "Cancel the running command\nCancel"},
    {57344, "Quorl"},
};

// Compares each row with the one before it. The strict comparison rejects duplicates as well as
// disorder: 15 then 16 passes, 16 then 16 fails.
constexpr bool SortedAndUnique()
{
    for (size_t i = 1; i < sizeof kStrings / sizeof kStrings[0]; ++i)
        if (!(kStrings[i - 1].id < kStrings[i].id))
            return false;
    return true;
}
// A misplaced or repeated id stops the build here instead of surfacing at run time.
static_assert(SortedAndUnique(), "the string table must be sorted by id, each id once");
} // namespace

// Stands outside the unnamed namespace so that the module's C interface can link to it. The count
// must not be null; it follows the array's size, so adding a row needs no other change.
const QuorlResString* StringTable(size_t* count)
{
    *count = sizeof kStrings / sizeof kStrings[0];
    return kStrings;
}
