#include "platform/files/Files.h"
#include "platform/files/SafeFileWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

size_t EntriesIn(const std::string& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                             std::filesystem::directory_iterator()));
}

TEST(Files, FoldersAndCurrentFolder) {
    TempFolder tmp;
    const std::string sub = tmp / "DatiCons";
    EXPECT_FALSE(FolderExists(sub));
    EXPECT_TRUE(CreateFolder(sub));
    EXPECT_TRUE(CreateFolder(sub)); // already there is fine
    EXPECT_FALSE(CreateFolder(tmp / "no/such/parent"));
    WriteWholeFile(tmp / "plain", "x");
    EXPECT_FALSE(CreateFolder(tmp / "plain"));
    EXPECT_TRUE(FileExists(tmp / "plain"));
    EXPECT_FALSE(FileExists(sub));

    const std::string before = CurrentFolder();
    ASSERT_TRUE(SetCurrentFolder(sub));
    EXPECT_EQ(std::filesystem::canonical(CurrentFolder()), std::filesystem::canonical(sub));
    EXPECT_FALSE(SetCurrentFolder(tmp / "missing"));
    ASSERT_TRUE(SetCurrentFolder(before));
}

TEST(Files, FindsNamesWhateverTheirCase) {
    TempFolder tmp;
    WriteWholeFile(tmp / "cns_demo0001$01.dcn", "a");
    std::filesystem::create_directory(tmp / "CNS_DIR$01.DCN");
    EXPECT_EQ(FindFileNoCase(tmp.Path(), "CNS_DEMO0001$01.DCN"), "cns_demo0001$01.dcn");
    EXPECT_EQ(FindFileNoCase(tmp.Path(), "cns_demo0001$01.dcn"), "cns_demo0001$01.dcn");
    EXPECT_EQ(FindFileNoCase(tmp.Path(), "CNS_DIR$01.DCN"), std::nullopt); // folders are no files
    EXPECT_EQ(FindFileNoCase(tmp.Path(), "CNS_DEMO0002$01.DCN"), std::nullopt);
    EXPECT_EQ(FindFileNoCase(tmp / "missing", "x"), std::nullopt);
    WriteWholeFile(tmp / "CNS_DEMO0001$01.DCN", "b");
    EXPECT_EQ(FindFileNoCase(tmp.Path(), "CNS_DEMO0001$01.DCN"), "CNS_DEMO0001$01.DCN");
}

TEST(Files, NamePartAndStamps) {
    EXPECT_EQ(FileNamePart("/home/w/CNS_A$1.DCN"), "CNS_A$1.DCN");
    EXPECT_EQ(FileNamePart("C:\\Dati\\English.dvl"), "English.dvl");
    EXPECT_EQ(FileNamePart("plain"), "plain");
    const LocalStamp s = LocalTimeStamp();
    EXPECT_EQ(s.date.size(), 8u);
    EXPECT_EQ(s.time.size(), 6u);
    EXPECT_EQ(s.date.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(s.time.find_first_not_of("0123456789"), std::string::npos);
}

TEST(SafeFileWriter, CommitReplacesTheTargetAndLeavesNoTemporary) {
    TempFolder tmp;
    const std::string target = tmp / "C_Cns.cfg";
    WriteWholeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        SafeFileWriter w(target);
        ASSERT_TRUE(w.IsOpen());
        EXPECT_TRUE(w.Write("new "));
        EXPECT_TRUE(w.Write(std::string("bytes\0!", 7)));
        EXPECT_EQ(ReadWholeFile(target), "old"); // nothing visible before the commit
        EXPECT_TRUE(w.Commit());
    }
    EXPECT_EQ(ReadWholeFile(target), std::string("new bytes\0!", 11));
    EXPECT_EQ(EntriesIn(tmp.Path()), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // a replaced file keeps its permissions
}

TEST(SafeFileWriter, FailuresLeaveTheOldFileWhole) {
    TempFolder tmp;
    const std::string target = tmp / "keep.cfg";
    WriteWholeFile(target, "previous content");

    { // abandoned without a commit
        SafeFileWriter w(target);
        EXPECT_TRUE(w.Write("half a docu"));
    }
    EXPECT_EQ(ReadWholeFile(target), "previous content");
    EXPECT_EQ(EntriesIn(tmp.Path()), 1u);

    { // the folder cannot take new files
        SafeFileWriter w(tmp / "missing/keep.cfg");
        EXPECT_FALSE(w.IsOpen());
        EXPECT_FALSE(w.Write("x"));
        EXPECT_FALSE(w.Commit());
    }

    { // the disk refuses the bytes: a file size limit makes write() fail with EFBIG
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 8;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        bool wrote, committed;
        {
            SafeFileWriter w(target);
            wrote = w.Write(std::string(64, 'z'));
            committed = w.Commit();
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(wrote);
        EXPECT_FALSE(committed);
    }
    EXPECT_EQ(ReadWholeFile(target), "previous content");
    EXPECT_EQ(EntriesIn(tmp.Path()), 1u);
}

} // namespace
