// Files named by an open folder and a name in it: what the file layer
// does afterwards stays in that folder, whatever happens to the path,
// and a link in the last place is acted on as a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Error.h"
#include "FileIO.h"
#include "FileSys.h"
#include "PlainTestFile.h"

namespace
{
namespace fs = std::filesystem;

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Mode(const std::string& name)
{
    struct stat st;
    return lstat(name.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

long MTime(const std::string& name)
{
    struct stat st;
    return lstat(name.c_str(), &st) == 0 ? long(st.st_mtime) : -1;
}

class FileAnchorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ws = std::string(dir.Path()) + "/ws";
        outside = std::string(dir.Path()) + "/outside";
        fs::create_directories(ws + "/d");
        fs::create_directories(outside);
        std::ofstream(outside + "/f") << "precious\n";
        chmod((outside + "/f").c_str(), 0640);
        struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
        utimes((outside + "/f").c_str(), old);
    }

    // A file object anchored at ws/<folder>/<name>.
    std::unique_ptr<FileSys> Anchored(const std::string& folder, const std::string& name,
                                      FileSysType type = FST_BINARY)
    {
        std::unique_ptr<FileSys> f(FileSys::NewForType(type));
        f->SetPath(StrPtr((ws + "/" + folder + "/" + name).c_str()));
        int fd = open((ws + "/" + folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        f->Anchor(fd, StrPtr(name.c_str()));
        return f;
    }

    // The folder replaced by a link to the outside one.
    void SwapFolder(const std::string& folder)
    {
        fs::rename(ws + "/" + folder, ws + "/moved");
        fs::create_directory_symlink(outside, ws + "/" + folder);
    }

    void ExpectOutsideUntouched()
    {
        EXPECT_EQ(Slurp(outside + "/f"), "precious\n");
        EXPECT_EQ(Mode(outside + "/f"), 0640);
        EXPECT_EQ(MTime(outside + "/f"), 1000000000);
        size_t n = 0;
        for (auto& e : fs::directory_iterator(outside))
            (void)e, ++n;
        EXPECT_EQ(n, 1u);
    }

    ScratchDir dir;
    std::string ws, outside;
};
} // namespace

// Written, then the folder is swapped for a link before the close: the
// close's time and mode, the later rename, chmod and delete-on-close
// all stay in the folder that was opened.
TEST_F(FileAnchorTest, SwappedFolderIsNotFollowed)
{
    for (bool commit : {false, true})
    {
        SCOPED_TRACE(commit ? "committed" : "dropped");
        fs::remove_all(ws);
        fs::create_directories(ws + "/d");
        std::ofstream(ws + "/d/f") << "old\n";
        Error e;
        auto target = Anchored("d", "f");
        std::unique_ptr<FileSys> temp(FileSys::NewForType(FST_BINARY));
        ASSERT_TRUE(temp->NameTempBeside(*target, &e));
        EXPECT_TRUE(temp->IsAnchored());
        temp->SetModTimePending(1500000000);
        temp->SetPerm(FPM_RW);
        temp->Open(FOM_WRITE, &e);
        temp->Write("new\n", 4, &e);
        SwapFolder("d");
        temp->Close(&e);
        EXPECT_FALSE(e.Test());
        if (commit)
        {
            temp->Rename(target.get(), &e);
            EXPECT_FALSE(e.Test());
            target->Chmod(FPM_RO, &e);
            EXPECT_EQ(Slurp(ws + "/moved/f"), "new\n");
            EXPECT_EQ(MTime(ws + "/moved/f"), 1500000000);
        }
        temp.reset();
        if (!commit)
        {
            target->Unlink(&e);
            EXPECT_FALSE(fs::exists(ws + "/moved/f"));
        }
        ExpectOutsideUntouched();
        fs::remove(ws + "/d");
    }
}

// A link in the last place: mode, times and delete act on the link,
// and opening through it fails instead of reaching its target.
TEST_F(FileAnchorTest, FinalLinkIsActedOnAsALink)
{
    fs::create_symlink(outside + "/f", ws + "/d/link");
    auto f = Anchored("d", "link");
    Error e;
    f->Chmod(FPM_RW, &e);
    EXPECT_FALSE(e.Test());
    f->SetModTimePending(1600000000);
    f->ApplyModTime(&e);
    Error open;
    f->Open(FOM_WRITE, &open);
    EXPECT_TRUE(open.Test());
    f->Close(&open);
    EXPECT_EQ(f->Stat() & FSF_SYMLINK, FSF_SYMLINK);
    EXPECT_EQ(f->DetectType(), FST_SYMLINK);
    // Reading through it is allowed only where asked for (its target
    // was checked).
    Error read;
    f->Open(FOM_READ, &read);
    EXPECT_TRUE(read.Test());
    f->Close(&read);
    f->SetReadsFollowLink(1);
    StrBuf content;
    Error through;
    f->ReadWhole(&content, &through);
    EXPECT_FALSE(through.Test());
    EXPECT_STREQ(content.Text(), "precious\n");
    f->Unlink(&e);
    EXPECT_FALSE(fs::is_symlink(ws + "/d/link"));
    ExpectOutsideUntouched();
}

// FIFOs and devices are turned away at once instead of blocking.
TEST_F(FileAnchorTest, SpecialFilesAreRefusedWithoutBlocking)
{
    ASSERT_EQ(mkfifo((ws + "/d/fifo").c_str(), 0600), 0);
    for (int mode : {FOM_READ, FOM_WRITE})
    {
        auto f = Anchored("d", "fifo");
        Error e;
        f->Open(mode, &e);
        EXPECT_TRUE(e.Test()) << mode;
    }
    auto none = Anchored("missing", "x");
    EXPECT_EQ(none->Stat(), 0);
    Error e;
    none->Open(FOM_WRITE, &e);
    EXPECT_TRUE(e.Test());
}

// Temporary names a killed writer left are swept; a live writer's (held
// locked) and other names stay.
TEST_F(FileAnchorTest, StaleTemporariesAreSwept)
{
    for (const char* name : {"t12t34.tmp", "t1t2.tmp", "keep.tmp", "t12t34.tmpx", "tt1.tmp"})
        std::ofstream(ws + "/d/" + name) << "x";
    auto target = Anchored("d", "f");
    std::unique_ptr<FileSys> live(FileSys::NewForType(FST_BINARY));
    Error e;
    ASSERT_TRUE(live->NameTempBeside(*target, &e));
    live->Open(FOM_WRITE, &e);
    int folder = open((ws + "/d").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(FileSys::SweepStaleTemps(folder), 2);
    close(folder);
    EXPECT_FALSE(fs::exists(ws + "/d/t12t34.tmp"));
    EXPECT_FALSE(fs::exists(ws + "/d/t1t2.tmp"));
    EXPECT_TRUE(fs::exists(ws + "/d/keep.tmp"));
    EXPECT_TRUE(fs::exists(ws + "/d/t12t34.tmpx"));
    EXPECT_TRUE(fs::exists(ws + "/d/tt1.tmp"));
    EXPECT_TRUE(fs::exists(live->Path()->Text()));
    live->Close(&e);
}
