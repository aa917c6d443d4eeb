// Trend.lst as the start folder may hold it: what is taken, and what is refused before it costs
// more than the names a choice can have, with the file, the line and the reason.
#include "console/trend/TrendChoice.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace console;

namespace {

std::string Names(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += "Quantity " + std::to_string(i) + "\n";
    return text;
}

struct ListCase {
    const char* what;
    std::function<void(const std::string& path)> make;
    // Names taken, when the file is taken.
    std::optional<std::size_t> taken;
    // After "<path>: ", when refused.
    std::string refusal;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.what;
}

const ListCase kCases[] = {
    {"mostNames", [](const std::string& p) { WriteWholeFile(p, Names(511)); }, 511, ""},
    {"longestLineWithoutEnd",
     [](const std::string& p) { WriteWholeFile(p, std::string(1024, 'n')); }, 1, ""},
    {"oneNameTooMany", [](const std::string& p) { WriteWholeFile(p, Names(512)); }, std::nullopt,
     "line 512: more than 511 names"},
    {"blankLinesDoNotCount",
     [](const std::string& p) { WriteWholeFile(p, "\n\r\n" + Names(511) + "\n\n"); }, 511, ""},
    {"lineTooLong",
     [](const std::string& p) { WriteWholeFile(p, "Throttle\n" + std::string(1025, 'n') + "\n"); },
     std::nullopt, "line 2: longer than 1024 bytes"},
    {"nul", [](const std::string& p) { WriteWholeFile(p, std::string("A\nB\nC\0D\n", 8)); },
     std::nullopt, "line 3: a NUL byte"},
    // A hundred megabytes of nothing on disk: refused by its size before a byte is read.
    {"hundredMegabytes",
     [](const std::string& p) {
         WriteWholeFile(p, "");
         ASSERT_EQ(::truncate(p.c_str(), 100 << 20), 0);
     },
     std::nullopt, "too big: 104857600 bytes; at most 524286"},
    {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, std::nullopt,
     "it is a FIFO"},
    {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, std::nullopt,
     "it is a folder"},
};

class TrendListFile : public ::testing::TestWithParam<ListCase> {};

TEST_P(TrendListFile, IsTakenWithinItsBoundsOrRefusedWithTheLineAndReason) {
    const ListCase& c = GetParam();
    TempFolder folder;
    const TrendChoice choice(folder.Path());
    c.make(choice.Path());
    if (HasFatalFailure())
        return;
    std::string refusal;
    const auto names = choice.Load(&refusal);
    ASSERT_EQ(names.has_value(), c.taken.has_value()) << refusal;
    if (names) {
        EXPECT_EQ(names->size(), *c.taken);
        EXPECT_EQ(refusal, "");
    } else {
        EXPECT_EQ(refusal, choice.Path() + ": " + c.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TrendListFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(TrendListFile, NoFileIsNoChoiceAndNoRefusal) {
    TempFolder folder;
    std::string refusal;
    EXPECT_FALSE(TrendChoice(folder.Path()).Load(&refusal));
    EXPECT_EQ(refusal, "");
}

// A setting: the user's alone, new or written over a file others could read.
TEST(TrendListFile, IsSavedForTheUserAlone) {
    TempFolder folder;
    const TrendChoice choice(folder.Path());
    const auto mode = [&] {
        struct stat status {};
        EXPECT_EQ(::stat(choice.Path().c_str(), &status), 0);
        return status.st_mode & 07777;
    };
    ASSERT_EQ(choice.Save({"Throttle"}), 0);
    EXPECT_EQ(mode(), 0600u);
    ASSERT_EQ(::chmod(choice.Path().c_str(), 0644), 0);
    ASSERT_EQ(choice.Save({"Lambda [-]"}), 0);
    EXPECT_EQ(mode(), 0600u);
}

} // namespace
