/*
 * Drives a ConsoleSim in this process over its serial line and checks that the bytes exchanged are
 * logged alike in memory and in the file. After Stop, the server's records are compared with the
 * known exchange, then with its list of read bursts, then line by line with the file. A second
 * test covers a log path that cannot be opened.
 */
#include "tests/support/TempFolder.h"
#include "tests/support/TraceLines.h"
#include "tests/tools/ecusim/RawLine.h"
#include "tools/ecusim/ConsoleSim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace ecusim;
using namespace platform;

namespace {

using ::testing::MatchesRegex;

// Consecutive records of one direction joined, as '<' received and '>' sent.
std::vector<std::pair<char, std::string>> Joined(const std::vector<LineRecord>& records) {
    // One message may arrive in several reads, so records are merged before comparing: '<' ":?"
    // followed by '<' "y" becomes a single '<' ":?y".
    std::vector<std::pair<char, std::string>> joined;
    for (const LineRecord& r : records) {
        const char direction = r.sent ? '>' : '<';
        if (!joined.empty() && joined.back().first == direction)
            joined.back().second += r.bytes;
        else
            joined.emplace_back(direction, r.bytes);
    }
    return joined;
}

TEST(LineLog, BothDirectionsInOrderInMemoryAndInTheFile) {
    TempFolder folder;
    const std::string log = folder / "line.log";
    // An earlier line is put in the file first, to show that the log appends and does not
    // truncate.
    WriteWholeFile(log, "0.000 < 00\n");
    ConsoleSim sim(ConsoleOptions::Parse({"--log", log}));
    sim.Start();
    // Both requests go out in one write; the two answers are 13 bytes each, hence the read of 26.
    const std::string codes = Framed(":D0000000008") + Framed(":V0000000008");
    const std::string replies = Framed(":OK!CAL00001") + Framed(":OK!VER00001");
    {
        RawLine line(sim.SlavePath());
        ASSERT_TRUE(line.Ok());
        line.Write(":?y");
        EXPECT_EQ(line.Read(5), Framed(":OK!"));
        line.Write(codes);
        EXPECT_EQ(line.Read(26), replies);
    }
    sim.Stop();

    const std::vector<std::pair<char, std::string>> expected = {
        {'<', ":?y"}, {'>', Framed(":OK!")}, {'<', codes}, {'>', replies}};
    const auto records = sim.Server().Log();
    EXPECT_EQ(Joined(records), expected);
    for (std::size_t i = 1; i < records.size(); ++i)
        EXPECT_LE(records[i - 1].when, records[i].when) << i;

    // The reads alone, as before.
    const auto bursts = sim.Server().Bursts();
    std::vector<LineRecord> received;
    for (const LineRecord& r : records)
        if (!r.sent)
            received.push_back(r);
    // Must hold before the loop, which uses one index for both vectors.
    ASSERT_EQ(bursts.size(), received.size());
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        EXPECT_EQ(bursts[i].bytes, received[i].bytes);
        EXPECT_EQ(bursts[i].when, received[i].when);
    }

    // The file: appended after what it held, a line each read and write.
    const auto lines = FileLines(log);
    // One line more than there are records, for the line already there; file line i therefore
    // belongs to record i - 1.
    ASSERT_EQ(lines.size(), records.size() + 1);
    EXPECT_EQ(lines[0], "0.000 < 00");
    EXPECT_THAT(lines[1], MatchesRegex("[0-9]+\\.[0-9][0-9][0-9] < 3A 3F 79"));
    EXPECT_THAT(lines[2], MatchesRegex("[0-9]+\\.[0-9][0-9][0-9] > 3A 4F 4B 21 F5"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto logged = EcusimLogLine(lines[i]);
        ASSERT_TRUE(logged) << lines[i];
        EXPECT_EQ(logged->direction, records[i - 1].sent ? '>' : '<');
        EXPECT_EQ(logged->bytes, records[i - 1].bytes);
    }
}

TEST(LineLog, ALogThatCannotBeOpenedStopsTheStart) {
    TempFolder folder;
    ConsoleSim sim(ConsoleOptions::Parse({"--log", folder / "missing/line.log"}));
    try {
        sim.Start();
        // Reached only if Start returns normally. Parse accepts the path, and the failure appears
        // when the simulator starts.
        FAIL() << "started";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot open the log " + folder / "missing/line.log: No such file or directory");
    }
}

} // namespace
