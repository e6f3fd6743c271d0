// The clients pane's window-free rules: depot folders added to a client's
// view, and the local default template made from one client's form and
// given to another.
#include "QxClientForm.h"

#include <gtest/gtest.h>

using namespace QxClientForm;

TEST(ClientForm, DepotFoldersBecomeViewLinesInTheClientsSyntax)
{
    struct Case
    {
        const wchar_t* spec;
        bool useDepotName;
        const wchar_t* line;
    };
    const Case cases[] = {
        {L"//depot/main/...", false, L"\t//depot/main/...\t//c1/main/...\n"},
        {L"//depot/main/...", true, L"\t//depot/main/...\t//c1/depot/main/...\n"},
        {L"//depot/my dir/...", false, L"\t\"//depot/my dir/...\"\t\"//c1/my dir/...\"\n"},
        {L"//depot/empty <contains no files or folders>", false,
         L"\t//depot/empty/...\t//c1/empty/...\n"},
        // A depot alone keeps its name on the client side.
        {L"//depot", false, L"\t//depot\t//c1/depot\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewLine(c.spec, L"c1", c.useDepotName), c.line) << c.spec;
}

TEST(ClientForm, AddedLinesFollowTheMarkerAtTheEndOfTheView)
{
    const std::vector<std::wstring> specs = {L"//depot/a/...", L"//depot/b c/..."};
    const std::wstring added =
        L"\t//depot/a/...\t//ws/a/...\n\t\"//depot/b c/...\"\t\"//ws/b c/...\"\n";
    // View last, as the server writes it.
    EXPECT_EQ(
        AddViewLines(L"Client:\tws\n\nView:\n\t//depot/x/...\t//ws/x/...\n", specs, L"ws", false),
        L"Client:\tws\n\nView:\n\t//depot/x/...\t//ws/x/...\n\t@\t@\n" + added);
    // A field after the view keeps its own lines.
    EXPECT_EQ(AddViewLines(L"Client:\tws\n\nView:\n\t//depot/x/...\t//ws/x/...\n\nAltRoots:\n\t/"
                           L"r\n",
                           specs, L"ws", false),
              L"Client:\tws\n\nView:\n\t//depot/x/...\t//ws/x/...\n\t@\t@\n" + added +
                  L"\nAltRoots:\n\t/r\n");
    // No view yet: one is made, without the marker.
    EXPECT_EQ(AddViewLines(L"Client:\tws\n", specs, L"ws", false),
              L"Client:\tws\n\nView:\n" + added);
}

TEST(ClientForm, TheLocalTemplateRenamesTheClientOnlyWhereItIsTheName)
{
    // A client "main" beside //depot/main/... and words holding "main".
    const std::wstring form = L"# A comment naming main.\n"
                              L"\n\nClient:\tmain\n\n"
                              L"Owner:\talice\n\n"
                              L"Root:\t/home/alice/main\n\n"
                              L"Description:\n\tmain: the mainline of main-ish things.\n\n"
                              L"View:\n\t//depot/main/...\t//main/main/...\n"
                              L"\t\"//depot/main docs/...\"\t\"//main/main docs/...\"\n"
                              L"\t-//depot/main/old/...\t//main/main/old/...\n";
    const std::wstring stored = MakeLocalTemplate(form, L"main");
    EXPECT_EQ(stored, L"\n\nClient:\t@default@\n\n"
                      L"Owner:\talice\n\n"
                      L"Root:\t/home/alice/@default@\n\n"
                      L"Description:\n\t@default@: the mainline of main-ish things.\n\n"
                      L"View:\n\t//depot/main/...\t//@default@/main/...\n"
                      L"\t\"//depot/main docs/...\"\t\"//@default@/main docs/...\"\n"
                      L"\t-//depot/main/old/...\t//@default@/main/old/...\n");
    // A form without a comment head starts with its Client field.
    EXPECT_EQ(MakeLocalTemplate(L"Client:\tmain\n\nRoot:\t/main\n", L"main"),
              L"\n\nClient:\t@default@\n\nRoot:\t/@default@\n");
    EXPECT_EQ(MakeLocalTemplate(L"Owner:\tmain\n", L"main"), L"") << "no Client field";

    // A new client's fetched form takes the template's fields.
    const std::wstring fetched = L"# Its own comment.\n\n\nClient:\tws2\n\nRoot:\t/x\n";
    EXPECT_EQ(MergeLocalTemplate(fetched, stored, L"ws2"),
              L"# Its own comment.\n"
              L"\n\nClient:\tws2\n\n"
              L"Owner:\talice\n\n"
              L"Root:\t/home/alice/ws2\n\n"
              L"Description:\n\tws2: the mainline of main-ish things.\n\n"
              L"View:\n\t//depot/main/...\t//ws2/main/...\n"
              L"\t\"//depot/main docs/...\"\t\"//ws2/main docs/...\"\n"
              L"\t-//depot/main/old/...\t//ws2/main/old/...\n");
    EXPECT_EQ(MergeLocalTemplate(L"Client:\tws2\n\nRoot:\t/x\n",
                                 L"\n\nClient:\t@default@\n\nRoot:\t/r/@default@\n", L"ws2"),
              L"Client:\tws2\n\nRoot:\t/r/ws2\n");
    EXPECT_EQ(MergeLocalTemplate(L"Owner:\tws2\n", stored, L"ws2"), L"Owner:\tws2\n");
}
