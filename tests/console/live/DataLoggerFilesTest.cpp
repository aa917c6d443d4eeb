#include "console/live/DataLogger.h"
#include "console/live/PacchettoCons.h"
#include "console/messages/MessageNumbers.h"
#include "platform/FormatSettings.h"
#include "platform/files/Files.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace console;
using namespace platform;

namespace {

namespace fs = std::filesystem;

// A: unsigned 8-bit, 0 to 255, one decimal; B: signed 16-bit, -40 to 215, two decimals.
PacchettoCons TwoQuantities() {
    // The whole raw range maps onto the limits: A's value equals its raw value, while B reads
    // -40,00 at raw -32768 and 215,00 at raw 32767.
    return PacchettoCons({0, 4}, {0, 0}, {"A", "B"}, {0, -40}, {255, 215}, {1, 2}, {1, 2});
}

void Set(PacchettoCons& packet, double a, double b) {
    packet.QuantityAt(0)->SetRaw(a);
    packet.QuantityAt(1)->SetRaw(b);
}

class DataLoggerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The separator is shared by the whole process, so it is saved here and put back in
        // TearDown. The expected lines depend on the comma.
        previous_ = Formats().decimalSeparator;
        Formats().decimalSeparator = ',';
    }
    void TearDown() override { Formats().decimalSeparator = previous_; }

    TempFolder start_;
    char previous_ = '.';
};

// Lines as written, with the running mean of a period's frames after its first.
TEST_F(DataLoggerFiles, WritesEveryFrameAndTheMeanOfEachPeriod) {
    PacchettoCons packet = TwoQuantities();
    DataLogger logger(start_.Path());
    Set(packet, 10, -32768);
    ASSERT_TRUE(logger.Start(packet, 7));
    EXPECT_TRUE(logger.Recording());
    Set(packet, 20, 32767);
    ASSERT_TRUE(logger.Add(packet, 7));
    Set(packet, 40, 32767);
    ASSERT_TRUE(logger.Add(packet, 7));
    Set(packet, 0, -32768);
    // The change to period 8 closes period 7, which gives the mean line (20 + 40) / 2 = 30,0. This
    // frame then opens the new period.
    ASSERT_TRUE(logger.Add(packet, 8));
    Set(packet, 100, 32767);
    ASSERT_TRUE(logger.Add(packet, 9));
    // Period 9 is still open here and gets no mean line, so three periods give two lines.
    logger.Stop();
    EXPECT_FALSE(logger.Recording());

    // The temporary folder may be reached through a link, and the logger reports the resolved
    // path.
    const std::string folder = fs::canonical(start_.Path()).string() + "/DatiCons";
    const std::string tut = logger.TutPath();
    ASSERT_EQ(fs::path(tut).parent_path(), folder);
    const std::string name = fs::path(tut).filename().string();
    // Only the length is compared, because the digits depend on when the test runs.
    ASSERT_EQ(name.size(), std::string("_Data05032024140709.tut").size());
    EXPECT_EQ(name.substr(0, 5), "_Data");
    EXPECT_EQ(logger.MedPath(), tut.substr(0, tut.size() - 4) + ".med");

    EXPECT_EQ(ReadWholeFile(tut), "A\tB\t\r\n"
                                  "10,0\t-40,00\r\n"
                                  "20,0\t215,00\r\n"
                                  "40,0\t215,00\r\n"
                                  "0,0\t-40,00\r\n"
                                  "100,0\t215,00\r\n");
    // Period 7: its first frame only opens it, the mean is of 20 and 40. Period 8 had one
    // frame, the one that opened it.
    EXPECT_EQ(ReadWholeFile(logger.MedPath()), "A\tB\t\r\n"
                                               "30,0\t215,00\r\n"
                                               "0,0\t-40,00\r\n");
}

TEST_F(DataLoggerFiles, DataFolderIsDatiConsUnderTheStartFolderWhereItCanBe) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> prepare; // gives the start folder
        std::function<std::string(const std::string&)> expected;
    } cases[] = {
        {"made when missing", [](const std::string& s) { return s; },
         [](const std::string& s) { return s + "/DatiCons"; }},
        {"start folder called DatiCons",
         [](const std::string& s) {
             fs::create_directory(s + "/DatiCons");
             return s + "/DatiCons";
         },
         [](const std::string& s) { return s + "/DatiCons"; }},
        {"a file in its place",
         [](const std::string& s) {
             WriteWholeFile(s + "/DatiCons", "");
             return s;
         },
         [](const std::string& s) { return s; }},
        {"a link: named as it is, for Start to refuse",
         [](const std::string& s) {
             fs::create_directory(s + "/elsewhere");
             fs::create_directory_symlink(s + "/elsewhere", s + "/DatiCons");
             return s;
         },
         [](const std::string& s) { return s + "/DatiCons"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string base = fs::canonical(folder.Path()).string();
        const std::string startFolder = c.prepare(base);
        EXPECT_EQ(DataLogger::DataFolder(startFolder), c.expected(base));
        EXPECT_TRUE(FolderExists(c.expected(base)));
    }
}

TEST_F(DataLoggerFiles, AWriteThatFailedIsToldWithTheFileAndTheSystemsCause) {
    const MessageFailure failure = DataLogger::WriteFailure("/runs/_Data.tut", ENOSPC);
    EXPECT_EQ(failure.Message(), Msg::RecordingStopped);
    EXPECT_EQ(failure.Detail(), "/runs/_Data.tut: No space left on device");
    EXPECT_EQ(DataLogger::WriteFailure("/s/DatiCons", DataLogger::kFolderIsLink).Detail(),
              "/s/DatiCons: the data folder is a symbolic link, refused");
    EXPECT_EQ(DataLogger::WriteFailure("/s/DatiCons", DataLogger::kFolderOfAnotherUser).Detail(),
              "/s/DatiCons: the data folder belongs to another user, refused");
}

TEST_F(DataLoggerFiles, DataFolderMadeForTheUserAloneAndALinkInItsPlaceRefused) {
    PacchettoCons packet = TwoQuantities();
    {
        DataLogger logger(start_.Path());
        ASSERT_TRUE(logger.Start(packet, 0));
        logger.Stop();
        struct stat st {};
        ASSERT_EQ(::stat((start_ / "DatiCons").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    TempFolder other;
    fs::create_directory(other / "elsewhere");
    fs::create_directory_symlink(other / "elsewhere", other / "DatiCons");
    DataLogger logger(other.Path());
    EXPECT_FALSE(logger.Start(packet, 0));
    EXPECT_FALSE(logger.Recording());
    EXPECT_EQ(logger.FailedPath(), other / "DatiCons");
    EXPECT_EQ(logger.Error(), DataLogger::kFolderIsLink);
    EXPECT_TRUE(fs::is_empty(other / "elsewhere"));

    // Another user's DatiCons: made as root and given to nobody.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    TempFolder third;
    fs::create_directory(third / "DatiCons");
    ASSERT_EQ(::chown((third / "DatiCons").c_str(), 65534, 65534), 0);
    DataLogger theirs(third.Path());
    EXPECT_FALSE(theirs.Start(packet, 0));
    EXPECT_EQ(theirs.FailedPath(), third / "DatiCons");
    EXPECT_EQ(theirs.Error(), DataLogger::kFolderOfAnotherUser);
    EXPECT_TRUE(fs::is_empty(third / "DatiCons"));
}

// The same second twice, and links planted under the names the next recording will take: each
// recording takes the next free stem, and nothing planted is followed or touched.
TEST_F(DataLoggerFiles, TakenNamesAreLeftAloneAndTheNextFreeStemTaken) {
    PacchettoCons packet = TwoQuantities();
    const std::string folder = DataLogger::DataFolder(start_.Path());
    WriteWholeFile(start_ / "secret", "root only\r\n");
    // Plants every kind of name for the stems of this second and the next few.
    std::vector<std::string> planted;
    for (int ahead = 0; ahead < 3; ++ahead) {
        const std::time_t when = std::time(nullptr) + ahead;
        std::tm local{};
        localtime_r(&when, &local);
        char stem[40];
        std::strftime(stem, sizeof stem, "/_Data%d%m%Y%H%M%S", &local);
        const std::string base = folder + stem;
        fs::create_symlink(start_ / "secret", base + ".tut");
        fs::create_symlink(start_ / "secret", base + "_2.med");
        fs::create_symlink(start_ / "nowhere", base + "_3.idx");
        planted.insert(planted.end(), {base + ".tut", base + "_2.med", base + "_3.idx"});
    }
    std::vector<std::string> tuts;
    for (int n = 0; n < 2; ++n) {
        DataLogger logger(start_.Path());
        ASSERT_TRUE(logger.Start(packet, 0)) << logger.FailedPath();
        ASSERT_TRUE(logger.Add(packet, 1));
        logger.Stop();
        tuts.push_back(logger.TutPath());
        EXPECT_EQ(fs::path(logger.MedPath()).stem(), fs::path(logger.TutPath()).stem());
        EXPECT_EQ(fs::path(logger.IndexPath()).stem(), fs::path(logger.TutPath()).stem());
        EXPECT_FALSE(fs::is_symlink(logger.TutPath()));
        EXPECT_EQ(ReadWholeFile(logger.TutPath()).substr(0, 6), "A\tB\t\r\n");
    }
    EXPECT_NE(tuts[0], tuts[1]);
    EXPECT_NE(tuts[0].find("_4.tut"), std::string::npos) << tuts[0];
    EXPECT_EQ(ReadWholeFile(start_ / "secret"), "root only\r\n");
    EXPECT_FALSE(fs::exists(start_ / "nowhere"));
    for (const std::string& link : planted)
        EXPECT_TRUE(fs::is_symlink(link)) << link;
}

} // namespace
