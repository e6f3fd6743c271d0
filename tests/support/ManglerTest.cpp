/*
 * Exercises the scrambling of text under a key into upper-case hex, and the way back. One block
 * takes at most 16 bytes and gives 32 hex digits; ScrambleText handles longer text and must give
 * the same digits as its blocks scrambled one by one. Errors come back through Error, and a
 * refused call must leave its output as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "Error.h"
#include "Mangler.h"
#include "MsgSupp.h"

namespace
{
std::string Str(const StrPtr& s)
{
    return std::string(s.Text(), size_t(s.Length()));
}

// Both severity and message are compared, so some other fatal error does not pass as a parameter
// error.
bool IsBadParameters(const Error& e)
{
    return e.GetSeverity() == E_FATAL && e.FirstIdIs(MsgSupp::BadMangleParams);
}

// An empty string passes, so a caller has to check the length separately.
bool IsUpperHex(const std::string& s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}
} // namespace

TEST(Mangler, BlockRoundTrips)
{
    Mangler m;
    // Empty, short, exactly 16 bytes and over-long keys.
    const char* keys[] = {"", "k", "0123456789ABCDEF", "0123456789ABCDEF-and-more-cut-off"};
    const char* texts[] = {"", "a", "secret", "exactly16bytes!!", "\x01\xff\x80 high bytes"};
    for (const char* key : keys)
    {
        for (const char* text : texts)
        {
            Error e;
            StrBuf scrambled, back;
            m.ScrambleBlock(StrPtr(text), StrPtr(key), scrambled, Mangler::kScramble, 0, &e);
            ASSERT_FALSE(e.Test()) << key << " / " << text;
            ASSERT_EQ(scrambled.Length(), 32);
            EXPECT_TRUE(IsUpperHex(Str(scrambled)));
            // Even empty text under the empty key must not come out as a block of zeros.
            EXPECT_NE(Str(scrambled), std::string(32, '0'));
            m.ScrambleBlock(scrambled, StrPtr(key), back, Mangler::kUnscramble, 0, &e);
            ASSERT_FALSE(e.Test());
            // The text is shorter than the block, so this also shows that the padding is gone
            // after unscrambling.
            EXPECT_EQ(Str(back), text) << key;

            // With hex on both sides the 16 bytes come back whole.
            StrBuf hexBack, again;
            m.ScrambleBlock(scrambled, StrPtr(key), hexBack, Mangler::kUnscramble, 1, &e);
            m.ScrambleBlock(hexBack, StrPtr(key), again, Mangler::kScramble, 1, &e);
            ASSERT_FALSE(e.Test());
            EXPECT_EQ(Str(again), Str(scrambled));
        }
    }
}

TEST(Mangler, KeyMattersAndIsCutToSixteenBytes)
{
    Mangler m;
    Error e;
    StrBuf a, b, c, d;
    m.ScrambleBlock(StrPtr("password"), StrPtr("key one"), a, 0, 0, &e);
    m.ScrambleBlock(StrPtr("password"), StrPtr("key two"), b, 0, 0, &e);
    m.ScrambleBlock(StrPtr("password"), StrPtr("0123456789abcdefXYZ"), c, 0, 0, &e);
    m.ScrambleBlock(StrPtr("password"), StrPtr("0123456789abcdef"), d, 0, 0, &e);
    EXPECT_NE(Str(a), Str(b));
    // The two keys differ only after byte 16.
    EXPECT_EQ(Str(c), Str(d));
    // A key with fewer bytes is padded with zeros.
    StrBuf padded, shortKey;
    // The explicit length keeps the two zero bytes, which a plain C string would drop.
    m.ScrambleBlock(StrPtr("password"), StrPtr("k\0\0", 3), padded, 0, 0, &e);
    m.ScrambleBlock(StrPtr("password"), StrPtr("k"), shortKey, 0, 0, &e);
    EXPECT_EQ(Str(padded), Str(shortKey));
    EXPECT_FALSE(e.Test());
}

// Scrambled values are stored and exchanged with peers: the tables must
// never change.
TEST(Mangler, PinnedValue)
{
    Mangler m;
    Error e;
    StrBuf out;
    m.ScrambleBlock(StrPtr("password"), StrPtr("0123456789abcdef"), out, 0, 0, &e);
    // A round trip would still pass if both directions changed together; only a fixed result
    // reveals that.
    EXPECT_EQ(Str(out), "D83681FB00B00E998984A5759FE5BF5D");
}

TEST(Mangler, BadParameters)
{
    Mangler m;
    // The bad digit comes last, so checking only the start of the input would miss it.
    const std::string hex31(31, 'A'), hex33(33, 'A'), notHex = std::string(31, 'A') + "G";
    struct Row
    {
        std::string data;
        int direction, hexInput;
    } rows[] = {
        {std::string(17, 'x'), 0, 0}, // more than one block
        {hex31, 1, 0},
        {hex33, 1, 0},
        {notHex, 1, 0},
        {hex31, 0, 1},
        {notHex, 0, 1},
        {"", 1, 1},
        {"abc", 2, 0}, // no such direction
    };
    for (const Row& r : rows)
    {
        Error e;
        // The old content shows whether a refused call wrote anything.
        StrBuf out("kept");
        m.ScrambleBlock(StrPtr(r.data.c_str()), StrPtr("key"), out, r.direction, r.hexInput, &e);
        EXPECT_TRUE(IsBadParameters(e)) << r.data << " " << r.direction;
        EXPECT_STREQ(out.Text(), "kept");
    }

    Error e;
    StrBuf a(std::string(32, 'A').c_str());
    // 32 digits against 30: unequal lengths are refused and the target stays unchanged.
    m.XorHex(a, StrPtr(std::string(30, 'A').c_str()), &e);
    EXPECT_TRUE(IsBadParameters(e));
    EXPECT_EQ(Str(a), std::string(32, 'A'));
}

TEST(Mangler, TextInPiecesOfSixteen)
{
    Mangler m;
    Error e;
    StrBuf out("old");
    m.ScrambleText(StrPtr(""), StrPtr("key"), out, &e);
    // Empty text gives no block at all, yet the old content must go.
    EXPECT_EQ(out.Length(), 0);

    const std::string text = "twenty bytes of text";
    m.ScrambleText(StrPtr(text.c_str()), StrPtr("key"), out, &e);
    ASSERT_FALSE(e.Test());
    // 20 bytes split into 16 and 4, and each piece fills 32 digits.
    ASSERT_EQ(out.Length(), 64);
    StrBuf first, second;
    m.ScrambleBlock(StrPtr(text.c_str(), 16), StrPtr("key"), first, 0, 0, &e);
    m.ScrambleBlock(StrPtr(text.c_str() + 16, 4), StrPtr("key"), second, 0, 0, &e);
    EXPECT_EQ(Str(out), Str(first) + Str(second));

    StrBuf thirtyTwo;
    m.ScrambleText(StrPtr(std::string(32, 'z').c_str()), StrPtr("key"), thirtyTwo, &e);
    // An exact multiple of 16 adds no extra block: 32 bytes give 64 digits, not 96.
    EXPECT_EQ(thirtyTwo.Length(), 64);
}

TEST(Mangler, XorHex)
{
    Mangler m;
    Error e;
    StrBuf a("0123456789abcdef0123456789ABCDEF");
    m.XorHex(a, StrPtr("FFFFFFFFFFFFFFFF0000000000000000"), &e);
    ASSERT_FALSE(e.Test());
    // XOR with F turns 0 into F and a into 5, while XOR with 0 keeps the digit. Lower-case input
    // is accepted and the result is upper case.
    EXPECT_EQ(Str(a), "FEDCBA98765432100123456789ABCDEF");
}
