#include "tools/ecusim/FlashOptions.h"
#include "tests/support/OptionsCase.h"

#include <functional>
#include <gtest/gtest.h>

using namespace ecusim;
namespace {

struct FlashCase {
    std::vector<std::string> args;
    // Empty: accepted, and then checked.
    std::string error;
    // Left empty by refused rows; an accepted row has to provide it, as it is called without a
    // test for emptiness.
    std::function<void(const FlashOptions&)> check = {};
};

TEST(FlashOptions, CommandLine) {
    const FlashCase table[] = {
        {{"--flash-out", "f.bin"},
         "",
         [](const FlashOptions& o) {
             EXPECT_EQ(o.flashOut, "f.bin");
             EXPECT_EQ(o.cpuCode, 1);
             EXPECT_FALSE(o.baudPace);
             EXPECT_EQ(o.adapterLatencyMs, 0);
         }},
        {{"--flash-out", "f.bin", "--adapter-latency=16"},
         "",
         [](const FlashOptions& o) { EXPECT_EQ(o.adapterLatencyMs, 16); }},
        {{"--flash-out", "f.bin", "--adapter-latency", "255"},
         "",
         [](const FlashOptions& o) { EXPECT_EQ(o.adapterLatencyMs, 255); }},
        {{"--flash-out", "f.bin", "--adapter-latency", "256"},
         "--adapter-latency wants milliseconds up to 255"},
        {{"--flash-out", "f.bin", "--adapter-latency", "16ms"},
         "--adapter-latency wants a count, not \"16ms\""},
        {{"--flash-out=f.bin", "--cpu=SH7044", "--baud-pace", "--repeat-ms=0", "--erase-error", "3",
          "--"},
         "",
         [](const FlashOptions& o) {
             EXPECT_EQ(o.flashOut, "f.bin");
             EXPECT_EQ(o.cpuCode, 3);
             EXPECT_TRUE(o.baudPace);
             EXPECT_EQ(o.repeatMs, 1);
             EXPECT_EQ(o.faults.eraseErrorSector, 3);
         }},
        {{"--report", "100=2", "--report=200=3", "--refuse-c=300", "--refuse-c", "400",
          "--flash-out", "f.bin"},
         "",
         [](const FlashOptions& o) {
             EXPECT_EQ(o.faults.reports, (std::map<std::uint32_t, int>{{0x100, 2}, {0x200, 3}}));
             EXPECT_EQ(o.faults.refuseC, (std::set<std::uint32_t>{0x300, 0x400}));
         }},
        {{"--log=line.log", "--flash-out", "f.bin"},
         "",
         [](const FlashOptions& o) {
             EXPECT_EQ(o.logPath, "line.log");
             EXPECT_EQ(o.kernelPath, "");
         }},
        {{"--kernel", "kernels/SH7044.kpg", "--cpu", "SH7044", "--flash-out", "f.bin"},
         "",
         [](const FlashOptions& o) {
             EXPECT_EQ(o.kernelPath, "kernels/SH7044.kpg");
             EXPECT_EQ(o.cpuCode, 3);
         }},
        {{"--flash-out", "f.bin", "--kernel"}, "--kernel needs a value"},
        {{"--flash-out", "f.bin", "--log"}, "--log needs a value"},
        {{}, "--flash-out FILE is required"},
        {{"--flash-out"}, "--flash-out needs a value"},
        {{"--flash-out", "f.bin", "--cpu", "Z80"}, "unknown CPU Z80"},
        {{"--flash-out", "f.bin", "--stall"}, "unknown option --stall"},
        {{"--flash-out", "f.bin", "--baud-pace=9600"}, "unknown option --baud-pace=9600"},
        {{"f.bin"}, "unknown option f.bin"},
        {{"--", "--flash-out", "f.bin"}, "unknown option --flash-out"},
        {{"--flash-out", "f.bin", "--report=100"}, "--report wants ADDRESS=N, not \"100\""},
    };
    for (const FlashCase& c : table) {
        SCOPED_TRACE(ArgsLine(c.args));
        if (const auto o = ParsedOrRefused(FlashOptions::Parse, c.args, c.error))
            c.check(*o);
    }
}

TEST(FlashOptions, HelpWinsOverAnythingElse) {
    // In the last row --help is taken as the file name for --flash-out, so it asks for nothing.
    const std::pair<std::vector<std::string>, bool> table[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--cpu", "Z80", "--help"}, true},
        {{"--flash-out", "f.bin"}, false},
        {{"--flash-out", "--help"}, false},
    };
    for (const auto& [args, help] : table)
        EXPECT_EQ(FlashOptions::AsksForHelp(args), help) << ::testing::PrintToString(args);
}

} // namespace
