/*
 * Checks that a single-document template keeps one document and one frame, made by the two
 * factories it is given, and keeps neither when one of them cannot be had. The factories count
 * into locals of each test, so reuse can be read as numbers: two calls of OpenNew on a working
 * template give two document starts but one frame. Destroying the frame must take the document
 * along, and that needs idle processing before it can be seen.
 */
#include "CQxSingleDocTemplate.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>

namespace
{
struct CountingDoc : CQuorlDoc
{
    explicit CountingDoc(int& starts, bool refuse = false) : starts(starts), refuse(refuse) {}
    bool OnNewDocument() override
    {
        ++starts;
        return !refuse;
    }
    // Refers to the test's own counter, so the count does not depend on how long the template
    // keeps the document.
    int& starts;
    bool refuse;
};
} // namespace

TEST(CQxSingleDocTemplate, OneDocumentInOneFrameThatTakesItAlong)
{
    int starts = 0, frames = 0;
    CQxSingleDocTemplate tmpl(
        128, [&] { return std::make_unique<CountingDoc>(starts); },
        [&](CQuorlDoc&)
        {
            ++frames;
            return new wxFrame(nullptr, wxID_ANY, "doc");
        });
    EXPECT_EQ(tmpl.GetResourceId(), 128u);
    wxFrame* frame = tmpl.OpenNew();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(tmpl.GetDocument(), nullptr);
    // A second new file starts the same document in the same frame.
    CQuorlDoc* doc = tmpl.GetDocument();
    EXPECT_EQ(tmpl.OpenNew(), frame);
    EXPECT_EQ(tmpl.GetDocument(), doc);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(frames, 1);

    frame->Destroy();
    // Top-level windows go in idle time.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            wxTheApp->ProcessIdle();
            return tmpl.GetFrame() == nullptr;
        }));
    EXPECT_EQ(tmpl.GetDocument(), nullptr);
}

TEST(CQxSingleDocTemplate, NothingKeptWhenDocumentOrFrameFails)
{
    int starts = 0;
    int frames = 0;
    CQxSingleDocTemplate refused(
        128, [&] { return std::make_unique<CountingDoc>(starts, true); },
        [&](CQuorlDoc&)
        {
            ++frames;
            return new wxFrame(nullptr, wxID_ANY, "never");
        });
    EXPECT_EQ(refused.OpenNew(), nullptr);
    // A refused start ends the attempt before the frame factory is called, hence no frame to clean
    // up.
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(refused.GetDocument(), nullptr);

    CQxSingleDocTemplate noFrame(
        128, [&] { return std::make_unique<CountingDoc>(starts); },
        [](CQuorlDoc&) { return nullptr; });
    EXPECT_EQ(noFrame.OpenNew(), nullptr);
    // Here the document did start, but with a null frame the template must let it go again.
    EXPECT_EQ(noFrame.GetDocument(), nullptr);
}
