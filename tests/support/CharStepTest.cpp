#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CharSetCvt.h"
#include "CharStep.h"

namespace
{
// The offsets at which the stepper lands, walking to the NUL.
std::vector<int> Walk(CharStep* step, const std::string& text)
{
    std::unique_ptr<CharStep> owned(step);
    std::vector<int> at;
    while (*step->Ptr())
    {
        step->Next();
        at.push_back(int(step->Ptr() - text.c_str()));
    }
    return at;
}
} // namespace

TEST(CharStep, StepsByCharSet)
{
    struct Row
    {
        int charSet;
        std::string text;
        std::vector<int> stops;
    } rows[] = {
        {CharSetApi::WinAnsi, "a\x81\x5C", {1, 2, 3}},
        // Trail bytes 0x5C stay inside their characters.
        {CharSetApi::Cp936,
         "\x81\x5C"
         "a",
         {2, 3}},
        {CharSetApi::Cp950, "\xA4\x5C\x81\x5C", {2, 3, 4}},
        {CharSetApi::Cp949, "\xC9\x41\xB0\xA1", {1, 2, 4}},
        {CharSetApi::ShiftJis, "\x95\x5C\xFC\x5C\xA0\xFD", {2, 4, 5, 6}},
        {CharSetApi::EucJp,
         "\x8E\xB1\x8F\xA1\xA1"
         "a\xB0\xA1",
         {2, 5, 6, 8}},
        {CharSetApi::Utf8,
         "\xC3\xA9\xE4\xB8\x80\xF0\x9F\x98\x80"
         "a",
         {2, 5, 9, 10}},
        // A lead byte never swallows what is not a continuation byte.
        {CharSetApi::Utf8, "\xE4\x2F\x2F", {1, 2, 3}},
        {CharSetApi::Utf8, "\xF0\x9F", {2}},
        {CharSetApi::Utf8, "\xFC\x80\x80\x80\x80\x80", {6}},
        // A lead byte before the NUL steps onto the NUL.
        {CharSetApi::Cp936, "a\x81", {1, 2}},
        {CharSetApi::EucJp, "\x8F\xA1", {2}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Walk(CharStep::Create(r.text.c_str(), r.charSet), r.text), r.stops)
            << CharSetApi::NameOf(r.charSet);
}

TEST(CharStep, ConvertersHandOutTheirSourceStepper)
{
    struct Row
    {
        int from, to;
        std::string text;
        std::vector<int> stops;
    } rows[] = {
        {CharSetApi::Cp936,
         1,
         "\x81\x5C"
         "a",
         {2, 3}},
        {CharSetApi::Cp950, 1, "\xA4\x5C\x81", {2, 3}},
        {CharSetApi::ShiftJis, 1, "\xFC\x5C", {2}},
        {CharSetApi::WinAnsi, 1, "\xC3\xA9", {1, 2}},
        {1, CharSetApi::WinAnsi, "\xC3\xA9", {2}},
    };
    for (const Row& r : rows)
    {
        std::unique_ptr<CharSetCvt> cvt(CharSetCvt::NewForPair(r.from, r.to));
        EXPECT_EQ(Walk(cvt->NewCharStep(r.text.c_str()), r.text), r.stops) << r.from << "," << r.to;
    }
}

TEST(CharStep, CountAndSkip)
{
    std::string sjis = "\x82\xA0\x41";
    std::unique_ptr<CharStep> s(CharStep::Create(sjis.c_str(), CharSetApi::ShiftJis));
    EXPECT_EQ(s->Skip(3), sjis.c_str() + 3); // stops on the NUL after two
    s->Set(sjis.c_str());
    EXPECT_EQ(s->CountTo(sjis.c_str() + 3), 2);
    EXPECT_EQ(s->CountTo(sjis.c_str()), 0);
    s->Set(sjis.c_str());
    EXPECT_EQ(s->Skip(1), sjis.c_str() + 2);
    EXPECT_EQ(s->Skip(0), sjis.c_str() + 2);

    std::string utf8 = "\xC3\xA9"
                       "ab";
    std::unique_ptr<CharStep> u(CharStep::Create(utf8.c_str(), CharSetApi::Utf8));
    EXPECT_EQ(u->CountTo(utf8.c_str() + 4), 3);
}

// The unit steppers of UTF-16 and UTF-32 stop at the end of the text
// whatever the unit: a text of odd length ends on its NUL, not past it
// (the buffers are exactly the text and its NUL).
TEST(CharStep, UnitSteppersStopAtTheEnd)
{
    struct Row
    {
        int from;
        std::string text;
        bool withEnd;
        int skipTo;
    } rows[] = {
        // Without an end the first NUL byte ends the text.
        {CharSetApi::Utf16, std::string("\x41\0\x42", 3), false, 1},
        {CharSetApi::Utf16, std::string("\x41\x42\x43", 3), false, 3},
        {CharSetApi::Utf16, std::string("\x41\0\x42\0", 4), true, 4},
        {CharSetApi::Utf16, std::string("\x41\0\x42", 3), true, 3},
        {CharSetApi::Utf32, std::string("\x41\0\0\0\x42\0", 6), true, 6},
        {CharSetApi::Utf32, std::string("\x41\x42\x43", 3), false, 3},
    };
    for (const Row& r : rows)
    {
        std::unique_ptr<char[]> exact(new char[r.text.size() + 1]);
        memcpy(exact.get(), r.text.data(), r.text.size());
        exact[r.text.size()] = 0;
        std::unique_ptr<CharSetCvt> cvt(CharSetCvt::NewForPair(r.from, CharSetApi::Utf8));
        ASSERT_TRUE(cvt) << r.from;
        std::unique_ptr<CharStep> step(cvt->NewCharStep(exact.get()));
        if (r.withEnd) step->SetEnd(exact.get() + r.text.size());
        EXPECT_EQ(step->Skip(10) - exact.get(), r.skipTo) << r.from << " " << r.text.size();
    }
}
