/*
 * Runs the diagnostic and end-of-line exchanges over a serial port against a simulated ECU. A test
 * sets up an EcuLine or a RewritingEcu, opens a ComPort on its settings, runs an exchange and then
 * looks at the result, at what the ECU's side recorded, or at both: frames, frame counts, memory.
 * The table-driven cases wrap an exchange in a lambda that yields true or false, so one test body
 * serves reads and writes alike. The address tests at the end need no line.
 */
#include "console/link/ComPort.h"
#include "console/link/LinkFrames.h"
#include "console/link/WorkshopLink.h"
#include "console/workshop/DiagnosticExchange.h"
#include "console/workshop/EndOfLineExchange.h"
#include "tests/console/link/RewritingEcu.h"
#include "tests/console/workshop/EcuLine.h"
#include "tests/support/ShorterTimeouts.h"

#include <functional>
#include <gtest/gtest.h>

using namespace console;
using namespace platform;

namespace {

// The same address stands as text in the readThrottle frame and in a --poke of the Results tests,
// so the three have to change together.
constexpr std::uint32_t kThrottle = 0x00020A10;

// ---- the frames on the line -----------------------------------------------------------------

struct FrameCase {
    // Ends up in the test's name, where GoogleTest takes only letters, digits and underscores and
    // wants no duplicates within the suite.
    const char* what;
    // Reads return an optional and writes a bool; the lambdas reduce the optional to has_value()
    // so that both fit this signature.
    std::function<bool(ComPort&)> run;
    std::string frame;
};

class Frames : public ::testing::TestWithParam<FrameCase> {};

// The port is declared after the line and so is destroyed before it. A repeated try would leave a
// second frame and fail the size check, which also ends the test before frames[0] could be taken
// from an empty list.
TEST_P(Frames, EachExchangeSendsItsFrameOnceWhenTheEcuAnswers) {
    EcuLine line;
    ComPort port(line.Settings());
    ASSERT_EQ(port.Status(), 0);
    EXPECT_TRUE(GetParam().run(port));
    const auto frames = line.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], GetParam().frame);
}

// At two hex digits a byte this gives 112 characters, the text that the writeBlock row's 56 bytes
// of 0xA5 must turn into.
std::string Block56() {
    std::string digits;
    for (int i = 0; i < 56; ++i)
        digits += "A5";
    return digits;
}

// The first two rows spell out their checksum byte, so they hold without relying on Checked. It is
// the low byte of the sum of the character codes before it: ":R0002000018" adds up to 0x277 and
// ends in 0x77, ":W000200000100" adds up to 0x2D4 and ends in 0xD4.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, Frames,
    ::testing::Values(
        FrameCase{"readFlags",
                  [](ComPort& p) { return DiagnosticExchange::ReadFlags(p).has_value(); },
                  ":R0002000018\x77"},
        FrameCase{"clearCodes", [](ComPort& p) { return DiagnosticExchange::Clear(p); },
                  ":W000200000100"
                  "\xD4"},
        FrameCase{"readBlock",
                  [](ComPort& p) { return EndOfLineExchange::ReadBlock(p).has_value(); },
                  Checked(":R000208003C")},
        FrameCase{
            "readThrottle",
            [](ComPort& p) { return EndOfLineExchange::ReadThrottle(p, kThrottle).has_value(); },
            Checked(":R00020A1001")},
        FrameCase{"readHourMeter",
                  [](ComPort& p) { return EndOfLineExchange::ReadHourMeter(p).has_value(); },
                  Checked(":R0002181004")},
        FrameCase{"writeByte",
                  [](ComPort& p) { return EndOfLineExchange::WriteByte(p, 0x0002080C, 0x00); },
                  Checked(":W0002080C0100")},
        FrameCase{"writeBlock",
                  [](ComPort& p) {
                      // The count in the expected frame is hex: 38 stands for these 56 bytes. The
                      // readBlock row asks for 3C, which is 60, from the same address.
                      std::array<std::uint8_t, 56> bytes;
                      bytes.fill(0xA5);
                      return EndOfLineExchange::WriteBlock(p, bytes);
                  },
                  Checked(":W0002080038" + Block56())}),
    [](const auto& info) { return std::string(info.param.what); });

// The 125 bytes are the colon, the W, 8 address digits, 2 count digits, 112 data digits and 1
// checksum byte.
TEST(Frames, TheBlockWriteIs125BytesAndItsBytesLandInTheEcu) {
    const std::string frame = WriteBlockFrame(0x00020800, std::vector<std::uint8_t>(56));
    EXPECT_EQ(frame.size(), 125u);
    EcuLine line;
    ComPort port(line.Settings());
    std::array<std::uint8_t, 56> bytes;
    // Steps of 5 modulo 256 give 56 different values (1, 6, 11, and after 251 on to 0), so a
    // shifted, swapped or repeated byte shows up in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 5 + 1);
    ASSERT_TRUE(EndOfLineExchange::WriteBlock(port, bytes));
    EXPECT_EQ(line.Ecu().ReadMemory(0x00020800, 56),
              std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// ---- what comes back ------------------------------------------------------------------------

TEST(Results, ReadsGiveTheEcuMemoryAndClearingEmptiesTheFlagsOnly) {
    // ReadFlags asks for 24 bytes from 00020000, but its result starts with the byte at 00020008:
    // hence 3D at index 0, 08 at 6 and F8 at 7. The hour meter is read high byte first, 0x000005DC
    // being 1500.
    EcuLine line({"--poke", "00020008=3D000000000008F80000000000000000", "--poke",
                  "00021810=000005DC", "--poke", "00020A10=9C"});
    ComPort port(line.Settings());
    const auto flags = DiagnosticExchange::ReadFlags(port);
    ASSERT_TRUE(flags);
    EXPECT_EQ((*flags)[0], 0x3D);
    EXPECT_EQ((*flags)[6], 0x08);
    EXPECT_EQ((*flags)[7], 0xF8);
    EXPECT_EQ(EndOfLineExchange::ReadHourMeter(port), std::optional<std::uint32_t>(1500));
    EXPECT_EQ(EndOfLineExchange::ReadThrottle(port, kThrottle), std::optional<std::uint8_t>(0x9C));

    // Clearing is checked twice, in the ECU's memory and through a fresh read over the port.
    ASSERT_TRUE(DiagnosticExchange::Clear(port));
    EXPECT_EQ(line.Ecu().ReadMemory(0x00020008, 16), std::vector<std::uint8_t>(16, 0x00));
    const auto after = DiagnosticExchange::ReadFlags(port);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, TroubleFlags{});
}

TEST(Results, TheBlockReadDecodesEveryField) {
    // Nothing is poked here, so the test leans on the content the ECU starts with. That has to
    // include a frame number, or the check for an empty one fails.
    EcuLine line;
    ComPort port(line.Settings());
    const auto block = EndOfLineExchange::ReadBlock(port);
    ASSERT_TRUE(block);
    const auto memory = line.Ecu().ReadMemory(0x00020800, 56);
    // Encode's result is compared as an array, so the vector is copied over first; it must not
    // hold more than these 56 bytes.
    std::array<std::uint8_t, 56> expected;
    std::copy(memory.begin(), memory.end(), expected.begin());
    // The ECU's own content goes back byte for byte.
    EXPECT_EQ(block->Encode(), expected);
    EXPECT_FALSE(block->frameNumber.empty());
    EXPECT_EQ(block->frameNumber.find('\0'), std::string::npos);
}

// ---- replies that fail ----------------------------------------------------------------------

struct FailCase {
    const char* what;
    std::vector<std::string> flags;
    std::function<bool(ComPort&)> run;
    // Which frames to count on the ECU's side: 'R' for reads, 'W' for writes.
    char letter;
};

class Failures : public ::testing::TestWithParam<FailCase> {
protected:
    // Five failed tries, each waiting out the link's time-outs.
    ShorterTimeouts shorter;
};

// The count has to be exactly five: fewer means giving up early, more means a sixth try.
TEST_P(Failures, FiveTriesThenTheExchangeGivesUp) {
    EcuLine line(GetParam().flags);
    ComPort port(line.Settings());
    EXPECT_FALSE(GetParam().run(port));
    EXPECT_EQ(line.Ecu().FrameCount(GetParam().letter), 5);
}

// A short reply keeps Receive waiting out its time-outs, so those cases use short reads.
INSTANTIATE_TEST_SUITE_P(
    Replies, Failures,
    ::testing::Values(
        FailCase{"badChecksumFlags",
                 {"--bad-checksum-every", "1"},
                 [](ComPort& p) { return DiagnosticExchange::ReadFlags(p).has_value(); },
                 'R'},
        FailCase{"badChecksumClear",
                 {"--bad-checksum-for", "W"},
                 [](ComPort& p) { return DiagnosticExchange::Clear(p); },
                 'W'},
        FailCase{"lowerCaseBlock",
                 {"--lower-case"},
                 [](ComPort& p) { return EndOfLineExchange::ReadBlock(p).has_value(); },
                 'R'},
        FailCase{"refusedWrite",
                 {"--nak-for", "W"},
                 [](ComPort& p) {
                     return EndOfLineExchange::WriteBlock(p, std::array<std::uint8_t, 56>{});
                 },
                 'W'},
        FailCase{
            "refusedRead",
            {"--nak-for", "R"},
            [](ComPort& p) { return EndOfLineExchange::ReadThrottle(p, kThrottle).has_value(); },
            'R'},
        FailCase{"shortReplies",
                 {"--drop-every", "4"},
                 [](ComPort& p) { return EndOfLineExchange::ReadHourMeter(p).has_value(); },
                 'R'}),
    [](const auto& info) { return std::string(info.param.what); });

// A plain TEST does not use the Failures fixture, so its shortened time-outs are not in force
// here. Two R frames are expected, the rejected try and the one that succeeds.
TEST(Failures, ARejectedReplyCostsOneTryOnly) {
    // The first reply comes with a stray byte before it, so its checksum is off.
    EcuLine line({"--stale-byte", "1"});
    ComPort port(line.Settings());
    EXPECT_TRUE(EndOfLineExchange::ReadHourMeter(port));
    EXPECT_EQ(line.Ecu().FrameCount('R'), 2);
}

struct ReplyCase {
    const char* what;
    RewritingEcu::Rewrite rewrite;
    // Holds for the flag read and for the clearing alike, since both run against the same rewrite.
    bool accepted;
};

class ReplyStart : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyStart, OnlyColonAndOAreComparedTheChecksumDecidesTheRest) {
    RewritingEcu ecu(GetParam().rewrite);
    SerialSettings settings;
    settings.portName = ecu.Path();
    ComPort port(settings);
    EXPECT_EQ(DiagnosticExchange::ReadFlags(port).has_value(), GetParam().accepted);
    EXPECT_EQ(DiagnosticExchange::Clear(port), GetParam().accepted);
}

// Redoes the checksum after the change, so a rejected reply can only be due to the changed
// character. `at` must lie within the reply, as it is not checked.
std::string Replace(std::string reply, std::size_t at, char c) {
    reply[at] = c;
    return RewritingEcu::Rechecked(reply);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyStart,
    ::testing::Values(
        ReplyCase{"asSent", [](const std::string& r) { return r; }, true},
        ReplyCase{"thirdAndFourthChanged",
                  [](const std::string& r) { return Replace(Replace(r, 2, 'X'), 3, '?'); }, true},
        ReplyCase{"noColon", [](const std::string& r) { return Replace(r, 0, ';'); }, false},
        ReplyCase{"noO", [](const std::string& r) { return Replace(r, 1, 'o'); }, false},
        ReplyCase{"checksumOff",
                  [](const std::string& r) {
                      // Does not go through Replace, which would put the checksum right again.
                      // Adding one gives a different byte even at the top of the range, where it
                      // wraps.
                      std::string bad = r;
                      bad.back() = static_cast<char>(bad.back() + 1);
                      return bad;
                  },
                  false}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- the throttle sensor's address ------------------------------------------------------------

struct AddressCase {
    const char* text;
    // nullopt means the text must be refused.
    std::optional<std::uint32_t> address;
};

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, OnlyEightUpperCaseHexDigitsNameAnAddress) {
    EXPECT_EQ(EndOfLineExchange::ParseAddress(GetParam().text), GetParam().address);
}

// FFFFFFFF shows that the full 32-bit range is accepted. "0002 A10" is eight characters long, so
// checking the length alone would let its space through.
INSTANTIATE_TEST_SUITE_P(Texts, Addresses,
                         ::testing::Values(AddressCase{"00020A10", 0x00020A10},
                                           AddressCase{"FFFFFFFF", 0xFFFFFFFF},
                                           AddressCase{"", std::nullopt},
                                           AddressCase{"0020A10", std::nullopt},
                                           AddressCase{"00020a10", std::nullopt},
                                           AddressCase{"0002 A10", std::nullopt}));

} // namespace
