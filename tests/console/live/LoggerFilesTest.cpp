#include "console/live/MyFile.h"
#include "console/messages/MessageList.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>

using namespace console;
using namespace platform;

namespace {

// Whatever stands under the name is left as it was: a file, a link to a file, a link to
// nowhere (which would otherwise make a file where its planter chose).
TEST(MyFile, TakesOnlyANewNameAndNeverFollowsALink) {
    const struct {
        const char* name;
        void (*plant)(const TempFolder&);
    } table[] = {
        {"a file", [](const TempFolder& f) { WriteWholeFile(f / "a.tut", "old\r\n"); }},
        {"a link to a file",
         [](const TempFolder& f) { std::filesystem::create_symlink(f / "target", f / "a.tut"); }},
        {"a dangling link",
         [](const TempFolder& f) { std::filesystem::create_symlink(f / "nowhere", f / "a.tut"); }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        WriteWholeFile(folder / "target", "secret\r\n");
        row.plant(folder);
        const auto before = folder.Entries();
        {
            MyFile file(folder / "a.tut", "w");
            EXPECT_EQ(file.Status(), 1);
            EXPECT_EQ(file.Error(), EEXIST);
            EXPECT_FALSE(file.Write("x\r\n"));
        }
        EXPECT_EQ(ReadWholeFile(folder / "target"), "secret\r\n");
        EXPECT_EQ(folder.Entries(), before);
    }
    // A new name is made and written; Replace puts a shorter text over a longer one.
    TempFolder folder;
    MyFile file(folder / "b.idx", "w");
    ASSERT_EQ(file.Status(), 0);
    EXPECT_TRUE(file.Replace("frames\t100\r\n"));
    EXPECT_TRUE(file.Replace("frames\t9\r\n"));
    EXPECT_EQ(ReadWholeFile(folder / "b.idx"), "frames\t9\r\n");
}

TEST(MyFile, FileThatCannotBeCreatedRefusesEveryWrite) {
    TempFolder folder;
    MyFile file(folder / "missing/a.tut", "w");
    EXPECT_EQ(file.Status(), 1);
    EXPECT_FALSE(file.Write("x\r\n"));
    EXPECT_EQ(file.Error(), ENOENT);
}

// A disk that fills up in the middle of a line must not leave the half line behind.
TEST(MyFile, LineThatDoesNotFitIsLeftOutWhole) {
    TempFolder folder;
    // Crossing the file-size limit raises SIGXFSZ, which ends the process by default; with the
    // signal ignored the write fails with EFBIG instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    {
        MyFile file(folder / "a.tut", "w");
        ASSERT_EQ(file.Status(), 0);
        rlimit small = saved;
        // The first line takes 32 of the 40 bytes, so only 8 bytes of the second fit and its write
        // stops midway.
        small.rlim_cur = 40;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit holds for the whole process, so the results are kept and checked only after it
        // is lifted.
        const bool first = file.Write(std::string(30, 'a') + "\r\n");
        const bool second = file.Write(std::string(30, 'b') + "\r\n");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_TRUE(first);
        EXPECT_FALSE(second);
        EXPECT_EQ(file.Error(), EFBIG);
        EXPECT_TRUE(file.Write("c\r\n")) << "the file must go on after a failed line";
    }
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(ReadWholeFile(folder / "a.tut"), std::string(30, 'a') + "\r\nc\r\n");
}

TEST(MessageList, GivesTextsByNumberAndNamesAMissingOne) {
    MessageList list;
    list.Add(" first ");
    list.Add("second");
    EXPECT_EQ(list[0], " first ");
    EXPECT_EQ(list.At(1), "second");
    try {
        (void)list.At(2);
        FAIL() << "no error for a number beyond the end";
    } catch (const EMessageList& error) {
        EXPECT_STREQ(error.what(),
                     "MessageList: there is no message 2; the message file has 2 messages");
    }
    EXPECT_THROW((void)list.At(-1), EMessageList);
}

} // namespace
