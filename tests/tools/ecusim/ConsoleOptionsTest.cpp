/*
 * Checks how ecusim's console-mode arguments become a ConsoleOptions, and with which words bad
 * ones are refused. Each table row goes through ConsoleOptions::Parse by way of ParsedOrRefused,
 * and an accepted row then hands its options to the row's own check. The help test calls
 * AsksForHelp on its own, so arguments that Parse would refuse can still ask for help.
 */
#include "tools/ecusim/ConsoleOptions.h"
#include "tests/support/OptionsCase.h"
#include "tests/support/TempFolder.h"

#include <functional>
#include <gtest/gtest.h>

using namespace ecusim;
namespace {

struct ConsoleCase {
    std::vector<std::string> args;
    // Empty: accepted, and then checked.
    std::string error;
    // Defaults to empty so that refused rows can leave it out. An accepted row must set it, since
    // calling an empty std::function throws.
    std::function<void(const ConsoleOptions&)> check = {};
};

TEST(ConsoleOptions, CommandLine) {
    TempFolder folder;
    const std::string memory = folder / "memory.txt";
    // Two lines give two one-byte patches; the text after '#' is not part of the first.
    WriteWholeFile(memory, "00020008 01 # first flag byte\n00020009 02\n");
    const ConsoleCase table[] = {
        {{"--frame-interval=0", "--stall-after", "5", "--lower-case"},
         "",
         [](const ConsoleOptions& o) {
             EXPECT_EQ(o.frameIntervalMs, 0);
             EXPECT_EQ(o.faults.stallAfter, 5);
             EXPECT_TRUE(o.faults.lowerCase);
             EXPECT_FALSE(o.faults.lowerDigits);
         }},
        {{"--bad-checksum-for", "G", "--bad-checksum-for=R", "--no-answer", "?", "--"},
         "",
         [](const ConsoleOptions& o) {
             // A repeated option adds to the earlier value, in both spellings: G, then R, gives
             // "GR".
             EXPECT_EQ(o.faults.badChecksumFor, "GR");
             EXPECT_EQ(o.faults.noAnswer, "?");
         }},
        {{"--codes=CAL00002,CNS00002,VER00002", "--password", "0000FFFF"},
         "",
         [](const ConsoleOptions& o) {
             EXPECT_EQ(o.consoleCode, "CNS00002");
             EXPECT_TRUE(o.codesGiven);
             EXPECT_EQ(o.password, "0000FFFF");
         }},
        // The patches apply in the order given, whichever option brings them.
        {{"--poke", "00020008=3D", "--memory", memory, "--poke=00020009=11"},
         "",
         [](const ConsoleOptions& o) {
             // Four patches for two addresses: they are kept as a list and not merged, so a later
             // one can override an earlier one. The assertion also guards the indexing below.
             ASSERT_EQ(o.memory.size(), 4u);
             const std::pair<std::uint32_t, std::uint8_t> expected[] = {
                 {0x00020008, 0x3D}, {0x00020008, 0x01}, {0x00020009, 0x02}, {0x00020009, 0x11}};
             for (std::size_t i = 0; i < 4; ++i) {
                 EXPECT_EQ(o.memory[i].address, expected[i].first) << i;
                 EXPECT_EQ(o.memory[i].bytes, std::vector<std::uint8_t>{expected[i].second}) << i;
             }
         }},
        {{"--calibration=128,00010000"},
         "",
         [](const ConsoleOptions& o) {
             // The block size is read as decimal, 128, while the block address after the comma is
             // hexadecimal without a prefix.
             EXPECT_EQ(o.calibrationBlockSize, 128u);
             EXPECT_EQ(o.calibrationBlocks, std::vector<std::uint32_t>{0x00010000});
         }},
        {{"--log", "line.log"},
         "",
         [](const ConsoleOptions& o) { EXPECT_EQ(o.logPath, "line.log"); }},
        {{"--log"}, "--log needs a value"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--stall-after"}, "--stall-after needs a value"},
        {{"--stall-after=x"}, "--stall-after needs a whole number, not 'x'"},
        {{"5"}, "unknown option 5"},
        {{"--lower-case=1"}, "unknown option --lower-case=1"},
        {{"--", "--lower-case"}, "unknown option --lower-case"},
        // No window here: Qt's options are not among ecusim's.
        {{"-platform", "offscreen"}, "unknown option -platform"},
        {{"--password", "1a2b3c4d"}, "--password needs 8 hex digits 0-9, A-F"},
    };
    for (const ConsoleCase& c : table) {
        SCOPED_TRACE(ArgsLine(c.args));
        if (const auto o = ParsedOrRefused(ConsoleOptions::Parse, c.args, c.error))
            c.check(*o);
    }
}

TEST(ConsoleOptions, HelpWinsOverAnythingElse) {
    // A --help that stands where --device expects its value, or that follows "--", is not a
    // request for help.
    const std::pair<std::vector<std::string>, bool> table[] = {
        {{"--help"}, true},
        {{"-h", "--frobnicate"}, true},
        {{"--stall-after", "x", "--help"}, true},
        {{}, false},
        {{"--device", "--help"}, false},
        {{"--", "--help"}, false},
    };
    for (const auto& [args, help] : table)
        EXPECT_EQ(ConsoleOptions::AsksForHelp(args), help) << ::testing::PrintToString(args);
}

} // namespace
