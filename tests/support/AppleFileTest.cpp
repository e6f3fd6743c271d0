// Macintosh files as a data file and an AppleDouble header file, against
// containers made by tools/gen_apple_fixtures.py.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppleSplitter.h"
#include "DataFork.h"
#include "Error.h"
#include "FileIOApple.h"
#include "PlainTestFile.h"

namespace
{
std::string Fixture(const char* name)
{
    return ReadBytes(std::string(QUORL_TEST_DATA) + "/apple/" + name);
}

// Formats the error as the user would see it, for comparing messages and for explaining failed
// checks.
std::string Text(const Error& e)
{
    StrBuf buf;
    e.Format(buf);
    return buf.Text();
}

class AppleFile : public ::testing::Test
{
protected:
    // Goes through the FileSys factory, so the tests see the type as other callers would. The type
    // can be changed for the rename target.
    std::unique_ptr<FileSys> Make(const std::string& name, FileSysType type = FST_APPLEFILE)
    {
        std::unique_ptr<FileSys> f(FileSys::NewForType(type));
        f->SetPath(StrPtr(name.c_str()));
        return f;
    }
    // Writes the stream in small pieces, as it would come off the wire.
    void WriteStream(const std::string& name, const std::string& stream, Error* e)
    {
        // Pieces of 7 bytes make headers and entries straddle writes: the 26-byte header ends
        // inside the fourth piece. Writing stops at the first error, but Close still runs with the
        // same Error, because only the end of the stream can show that something is missing.
        auto f = Make(name);
        f->Open(FOM_WRITE, e);
        for (size_t at = 0; at < stream.size() && !e->IsError(); at += 7)
            f->Write(stream.data() + at, int(std::min<size_t>(7, stream.size() - at)), e);
        f->Close(e);
    }
    std::string ReadStream(const std::string& name, Error* e)
    {
        auto f = Make(name);
        StrBuf text;
        f->ReadWhole(&text, e);
        return std::string(text.Text(), size_t(text.Length()));
    }

    ScratchDir dir;
};

// Writing splits one stream into the data file "f" and the header file "%f", and reading joins
// them again. The joined stream is compared with a fixture of its own, not with the one written.
// Unlink on the one object must remove both files.
TEST_F(AppleFile, SplitIntoThePairAndReadBack)
{
    Error e;
    WriteStream(dir / "f", Fixture("single.as"), &e);
    ASSERT_FALSE(e.Test()) << Text(e);
    EXPECT_EQ(ReadBytes(dir / "f"), "hello");
    EXPECT_EQ(ReadBytes(dir / "%f"), Fixture("header.ad"));
    EXPECT_EQ(ReadStream(dir / "f", &e), Fixture("readback.as"));
    EXPECT_FALSE(e.Test()) << Text(e);

    auto f = Make(dir / "f");
    EXPECT_EQ(f->Stat() & FSF_EXISTS, FSF_EXISTS);
    f->Unlink(&e);
    EXPECT_EQ(ReadBytes(dir / "%f"), "<missing>");
    EXPECT_EQ(ReadBytes(dir / "f"), "<missing>");
}

// The percent sign goes in front of the last path component, not of the whole path. Asking for the
// header name must leave the file's own path unchanged.
TEST_F(AppleFile, HeaderNames)
{
    const struct
    {
        const char* name;
        const char* header;
    } rows[] = {{"f", "%f"}, {"dir/f", "dir/%f"}, {"/a/b/f", "/a/b/%f"}, {"/f", "/%f"}};
    for (const auto& r : rows)
    {
        FileIOApple f;
        f.SetPath(StrPtr(r.name));
        EXPECT_EQ(std::string(f.HeaderPath().Text()), r.header);
        EXPECT_EQ(std::string(f.Path()->Text()), r.name);
    }
}

TEST_F(AppleFile, BadStreamsAreReported)
{
    const struct
    {
        const char* fixture;
        const char* message;
    } rows[] = {
        {"bad-version.as", "Bad AppleSingle/Double header."},
        {"bad-magic.as", "Bad AppleSingle/Double header."},
        {"too-many.as", "Bad AppleSingle/Double header."},
        {"trailing.as", "AppleSingle/Double corrupted."},
        {"cut-entry.as", "Premature end of AppleSingle/Double data."},
        // Cut in the descriptors, or before an announced entry began.
        {"cut-descriptors.as", "Premature end of AppleSingle/Double data."},
        {"missing-entry.as", "Premature end of AppleSingle/Double data."},
    };
    // Each row has a fresh Error but writes to the same name, so a failed attempt must not get in
    // the way of the next.
    for (const auto& r : rows)
    {
        Error e;
        WriteStream(dir / "bad", Fixture(r.fixture), &e);
        EXPECT_EQ(Text(e), r.message) << r.fixture;
        EXPECT_TRUE(e.IsError()) << r.fixture;
    }

    // No handler for an entry.
    PlainTestFile data;
    data.SetPath(StrPtr((dir / "d").c_str()));
    // Only the data fork gets a handler here. The fixture carries another entry too, and the
    // splitter must report that one as fatal and not skip it.
    DataFork fork(&data);
    AppleSplitter splitter;
    splitter.AddHandler(&fork);
    std::string stream = Fixture("single.as");
    Error e;
    splitter.Write(stream.data(), int(stream.size()), &e);
    EXPECT_TRUE(e.IsFatal());
    EXPECT_EQ(Text(e), "Missing AppleSingle/Double handler.");
}

TEST_F(AppleFile, HeaderWithItsOwnDataFork)
{
    // No data file at all: the header file's entry is the data fork.
    WriteBytes(dir / "%g", Fixture("with-data.ad"));
    Error e;
    // The container comes back unchanged, as no separate data file takes part.
    EXPECT_EQ(ReadStream(dir / "g", &e), Fixture("with-data.ad"));
    EXPECT_FALSE(e.Test()) << Text(e);

    Error missing;
    ReadStream(dir / "none", &missing);
    // rfind with position 0 tests for a prefix, so whatever follows the fixed sentence may vary.
    EXPECT_EQ(Text(missing).rfind("Unable to read AppleDouble Header.", 0), 0u) << Text(missing);
    // The opposite case: the header file is there, but neither it nor a separate file supplies a
    // data fork, so the second message is due.
    WriteBytes(dir / "%nodata", Fixture("header.ad"));
    Error noData;
    ReadStream(dir / "nodata", &noData);
    EXPECT_EQ(Text(noData).rfind("Unable to read AppleDouble Data.", 0), 0u) << Text(noData);
}

TEST_F(AppleFile, EmptyEntriesAndOffsetsAreNotTrusted)
{
    Error e;
    WriteStream(dir / "h", Fixture("empty-entries.as"), &e);
    ASSERT_FALSE(e.Test()) << Text(e);
    EXPECT_EQ(ReadBytes(dir / "%h"), Fixture("empty-entries.ad"));
    EXPECT_EQ(ReadBytes(dir / "h"), "<missing>"); // no data fork came
}

// A resource fork too large to keep in memory goes through a temporary
// file and comes back whole.
TEST_F(AppleFile, LargeForkRoundTrip)
{
    std::string resource;
    // Fills 300000 bytes with a varying pattern, so lost or swapped blocks would show. The product
    // is shifted first and then cut to its low byte.
    for (int i = 0; i < 300000; ++i)
        resource += char(i * 131 >> 3);
    std::string data(5000, 'd');
    // Numbers in the container are big-endian, highest byte first.
    auto be32 = [](uint32_t v)
    {
        std::string s;
        for (int i = 3; i >= 0; --i)
            s += char(v >> (8 * i));
        return s;
    };
    // The fixed header takes 4 + 4 + 16 + 2 = 26 bytes, the last two being the entry count. The
    // explicit length is needed because the count begins with a zero byte.
    std::string stream =
        be32(0x00051600) + be32(0x00020000) + std::string(16, '\0') + std::string("\0\2", 2);
    // The first entry starts behind the header and two descriptors of 12 bytes each, at 26 + 24 =
    // 50.
    uint32_t at = 26 + 24;
    // Entry id 2 is the resource fork and 1 the data fork. The resource fork comes first, so the
    // data begins at 50 + 300000 = 300050.
    stream += be32(2) + be32(at) + be32(uint32_t(resource.size()));
    stream += be32(1) + be32(at + uint32_t(resource.size())) + be32(uint32_t(data.size()));
    stream += resource + data;
    Error e;
    WriteStream(dir / "big", stream, &e);
    ASSERT_FALSE(e.Test()) << Text(e);
    EXPECT_TRUE(ReadBytes(dir / "big") == data);
    // Equality with the input also requires the reader to put out the same entry order and
    // offsets.
    EXPECT_TRUE(ReadStream(dir / "big", &e) == stream);
    EXPECT_FALSE(e.Test()) << Text(e);
}

TEST_F(AppleFile, RenameMovesBothFiles)
{
    auto temp = Make(dir / "x");
    Error e;
    // Replaces the name given to Make with a temporary one in the directory of the final file.
    ASSERT_TRUE(temp->NameTempBeside(StrPtr((dir / "final").c_str()), &e));
    temp->Open(FOM_WRITE, &e);
    std::string stream = Fixture("single.as");
    temp->Write(stream.data(), int(stream.size()), &e);
    temp->Close(&e);
    // The target is an ordinary binary file that knows nothing of a header, so moving "%final"
    // along is up to the object being renamed.
    auto target = Make(dir / "final", FST_BINARY);
    temp->Rename(target.get(), &e);
    ASSERT_FALSE(e.Test()) << Text(e);
    // Destroyed before the checks: after a rename, the cleanup of the temporary must not touch the
    // final pair.
    temp.reset();
    EXPECT_EQ(ReadBytes(dir / "final"), "hello");
    EXPECT_EQ(ReadBytes(dir / "%final"), Fixture("header.ad"));

    // A temporary pair that is dropped leaves nothing behind.
    auto dropped = Make(dir / "y");
    ASSERT_TRUE(dropped->NameTempBeside(StrPtr((dir / "final").c_str()), &e));
    // Copied out, because the name is still needed after the object is gone.
    std::string name = dropped->Path()->Text();
    dropped->Open(FOM_WRITE, &e);
    dropped->Write(stream.data(), int(stream.size()), &e);
    dropped->Close(&e);
    EXPECT_EQ(ReadBytes(name), "hello");
    dropped.reset();
    EXPECT_EQ(ReadBytes(name), "<missing>");
    // Builds the header's name by hand from the temporary path, to see that destroying the object
    // removed that half as well.
    size_t slash = name.rfind('/');
    EXPECT_EQ(ReadBytes(name.substr(0, slash + 1) + "%" + name.substr(slash + 1)), "<missing>");
}
} // namespace
