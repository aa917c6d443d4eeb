#include "console/live/DataLogger.h"
#include "console/live/PacchettoCons.h"
#include "console/messages/MessageNumbers.h"
#include "platform/FormatSettings.h"
#include "platform/files/Files.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

using namespace console;
using namespace platform;

namespace {

namespace fs = std::filesystem;

// A: unsigned 8-bit, 0 to 255, one decimal; B: signed 16-bit, -40 to 215, two decimals.
PacchettoCons TwoQuantities() {
    return PacchettoCons({0, 4}, {0, 0}, {"A", "B"}, {0, -40}, {255, 215}, {1, 2}, {1, 2});
}

void Set(PacchettoCons& packet, double a, double b) {
    packet.QuantityAt(0)->SetRaw(a);
    packet.QuantityAt(1)->SetRaw(b);
}

class DataLoggerFiles : public ::testing::Test {
protected:
    void SetUp() override {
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
    ASSERT_TRUE(logger.Add(packet, 8));
    Set(packet, 100, 32767);
    ASSERT_TRUE(logger.Add(packet, 9));
    logger.Stop();
    EXPECT_FALSE(logger.Recording());

    const std::string folder = fs::canonical(start_.Path()).string() + "/DatiCons";
    const std::string tut = logger.TutPath();
    ASSERT_EQ(fs::path(tut).parent_path(), folder);
    const std::string name = fs::path(tut).filename().string();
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
        {"reached through a link: the folder's own path",
         [](const std::string& s) {
             fs::create_directory(s + "/elsewhere");
             fs::create_directory_symlink(s + "/elsewhere", s + "/DatiCons");
             return s;
         },
         [](const std::string& s) { return s + "/elsewhere"; }},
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
}

} // namespace
