#include "console/link/ComPort.h"
#include "console/link/LinkFrames.h"
#include "tests/console/link/EcuSimLine.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace console;
using namespace platform;

namespace {

std::string WithChecksum(std::string frame) {
    // The sum is taken before the byte is appended, so it covers just the text passed in: \":?\"
    // becomes \":?y\".
    frame += static_cast<char>(FrameChecksum(frame));
    return frame;
}

const std::uint8_t kData[4] = {0x12, 0xAB, 0x00, 0xFF};

// One call of the command set, with nothing but the port.
struct Operation {
    const char* name;
    // Returns the command's own success; a code or data block that was read is dropped, because
    // these cases look at traffic and not at content.
    std::function<bool(ComPort&)> run;
};

const Operation kPing{"Ping", [](ComPort& p) { return p.Ping(); }};
const Operation kCalibrationCode{"ReadCalibrationCode", [](ComPort& p) {
                                     std::string code;
                                     return p.ReadCalibrationCode(code);
                                 }};
const Operation kConsoleCode{"ReadConsoleCode", [](ComPort& p) {
                                 std::string code;
                                 return p.ReadConsoleCode(code);
                             }};
const Operation kCodeV{"ReadCodeV", [](ComPort& p) {
                           std::string code;
                           return p.ReadCodeV(code);
                       }};
const Operation kPasswordAddress{"ReadPasswordAddress", [](ComPort& p) {
                                     std::string address;
                                     return p.ReadPasswordAddress(address);
                                 }};
const Operation kWriteBlock{"WriteBlock",
                            [](ComPort& p) { return p.WriteBlock(0x20000, 4, kData); }};
const Operation kReadBlock{"ReadBlock", [](ComPort& p) {
                               std::uint8_t data[4];
                               return p.ReadBlock(0x20000, 4, data, {});
                           }};
// This is two exchanges in one call, the G query for the address and then the block write, so its
// counts are the sums of both.
const Operation kWritePassword{"WritePassword",
                               [](ComPort& p) { return p.WritePassword("1A2B3C4D"); }};

// ---- pacing -------------------------------------------------------------------------------

struct PacingCase {
    Operation op;
    int baud;
    // Expected totals since the port was opened, which is why each case opens its own.
    int writes;
    int flushes;
    int pauses;
};

class Pacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, FramesGoOutWithTheWritesFlushesAndPausesOfTheirCommand) {
    const auto& c = GetParam();
    EcuSimLine line;
    ComPort port(line.Settings(c.baud));
    ASSERT_EQ(port.Status(), 0);
    ASSERT_TRUE(c.op.run(port));
    EXPECT_EQ(port.WriteCounters().writes, c.writes);
    EXPECT_EQ(port.WriteCounters().flushes, c.flushes);
    EXPECT_EQ(port.WriteCounters().pauses, c.pauses);
}

// The counts follow from the frame lengths. A query is colon, letter, 8 address digits, 2 count
// digits and checksum, 13 bytes: one write at 9600, or 13 writes at 115200, each with its flush
// and pause. Writing 4 data bytes adds 8 digits, which makes 21. WritePassword at 115200 adds the
// single flushed G write to 21 flushed and paused ones, hence 22, 22 and 21, although the plain
// block write at that rate has no flush or pause.
INSTANTIATE_TEST_SUITE_P(Commands, Pacing,
                         ::testing::Values(PacingCase{kConsoleCode, 9600, 1, 1, 0},
                                           PacingCase{kConsoleCode, 115200, 13, 13, 13},
                                           PacingCase{kPing, 19200, 1, 1, 0},
                                           PacingCase{kPing, 115200, 3, 3, 3},
                                           PacingCase{kReadBlock, 115200, 13, 13, 13},
                                           // Block writes go byte by byte at every rate, unflushed.
                                           PacingCase{kWriteBlock, 9600, 21, 0, 0},
                                           PacingCase{kWriteBlock, 115200, 21, 0, 0},
                                           PacingCase{kPasswordAddress, 115200, 1, 1, 0},
                                           // G in one write, then 21 single-byte writes.
                                           PacingCase{kWritePassword, 9600, 22, 1, 0},
                                           PacingCase{kWritePassword, 115200, 22, 22, 21}),
                         [](const auto& info) {
                             // The rate is part of the name because a command appears at more than
                             // one rate, and test names must be unique.
                             return std::string(info.param.op.name) +
                                    std::to_string(info.param.baud);
                         });

TEST(PacingOnTheLine, At9600AFrameArrivesInOneBurstAt115200ByteByByte) {
    EcuSimLine line;
    for (const int baud : {9600, 115200}) {
        // The port is closed at the end of each pass, since the device admits one ComPort at a
        // time. The line stays up, so its record holds the frames of both rates in order.
        ComPort port(line.Settings(baud));
        ASSERT_EQ(port.Status(), 0);
        std::string code;
        ASSERT_TRUE(port.ReadConsoleCode(code));
    }
    const auto frames = line.Ecu().Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bursts, 1);
    // The exact number is left open, because neighbouring bytes may reach the reader together.
    EXPECT_GT(frames[1].bursts, 1);
    // Twelve 1 ms pauses lie between the first and the last byte. A busy machine may hand the
    // stand-in its first byte late, so only half of them are asserted.
    EXPECT_GE(frames[1].lastByte - frames[1].firstByte, std::chrono::milliseconds(6));
}

// ---- accepting replies ----------------------------------------------------------------------

struct ReplyCase {
    const char* what;
    std::vector<std::string> flags;
    Operation op;
    bool result;
    // Command letter of the frames to count; every attempt sends its frame again, so the count
    // equals the number of attempts.
    char letter;
    int framesSent;
};

class Replies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, ARejectedReplyCostsAnAttemptUpToFive) {
    const auto& c = GetParam();
    EcuSimLine line(c.flags);
    ComPort port(line.Settings());
    ASSERT_EQ(port.Status(), 0);
    EXPECT_EQ(c.op.run(port), c.result);
    EXPECT_EQ(line.Ecu().FrameCount(c.letter), c.framesSent);
}

// A rejected reply is asked for again until five frames have gone out, and then the command fails.
// A stray byte shifts a reply of fixed length: the read ends one byte early, the checksum does not
// fit, and the reply's last byte is left over. Unless that leftover is dropped, it shifts the next
// reply in the same way, so success with exactly 2 frames proves the purge.
INSTANTIATE_TEST_SUITE_P(
    Faults, Replies,
    ::testing::Values(
        ReplyCase{"clean", {}, kConsoleCode, true, 'Q', 1},
        ReplyCase{"checksumOffByOne", {"--bad-checksum-every", "1"}, kConsoleCode, false, 'Q', 5},
        ReplyCase{"checksumOffRead", {"--bad-checksum-for", "R"}, kReadBlock, false, 'R', 5},
        ReplyCase{"checksumOffFirst", {"--bad-checksum-every", "1"}, kPing, false, '?', 5},
        ReplyCase{"lowerCase", {"--lower-case"}, kCalibrationCode, false, 'D', 5},
        ReplyCase{"lowerCaseAck", {"--lower-case"}, kWriteBlock, false, 'W', 5},
        // A lower-case digit passes the checksum and fails in decoding, with no retry.
        ReplyCase{"lowerDigits", {"--lower-digits"}, kReadBlock, false, 'R', 1},
        // A purging command drops the stray byte's leftovers before its next attempt ...
        ReplyCase{"staleBytePurged", {"--stale-byte", "1"}, kPing, true, '?', 2},
        ReplyCase{"staleBytePurgedRead", {"--stale-byte", "1"}, kReadBlock, true, 'R', 2},
        // ... and so does a code query before its retry: the stray byte costs one attempt.
        ReplyCase{"staleByteCodeQuery", {"--stale-byte", "1"}, kCalibrationCode, true, 'D', 2},
        ReplyCase{"staleByteCodeV", {"--stale-byte", "1"}, kCodeV, true, 'V', 2}),
    [](const auto& info) { return std::string(info.param.what); });

struct StrayCase {
    const char* what;
    std::vector<std::string> flags;
    // Frames of D, Q and V the ECU saw.
    int d, q, v;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// a dump of raw bytes.
std::ostream& operator<<(std::ostream& out, const StrayCase& c) {
    return out << c.what;
}

struct Codes {
    std::string calibration, console, v;
};

// The console start's exchange: the presence check, then the three codes on one port.
std::optional<Codes> Identify(ComPort& port) {
    Codes codes;
    // The order matters to the stray-byte cases, which count replies: Ping gets the first, D the
    // second, Q the third and V the fourth. The chain stops at the first command that fails.
    if (!port.Ping() || !port.ReadCalibrationCode(codes.calibration) ||
        !port.ReadConsoleCode(codes.console) || !port.ReadCodeV(codes.v))
        return std::nullopt;
    return codes;
}

class StrayByte : public ::testing::TestWithParam<StrayCase> {};

TEST_P(StrayByte, BeforeACodeReplyItCostsThatQueryOneAttemptAndTheCodesComeOutWhole) {
    const auto& c = GetParam();
    EcuSimLine line(c.flags);
    ComPort port(line.Settings());
    ASSERT_EQ(port.Status(), 0);
    const auto codes = Identify(port);
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->calibration, "CAL00001");
    EXPECT_EQ(codes->console, "CNS00001");
    EXPECT_EQ(codes->v, "VER00001");
    EXPECT_EQ(line.Ecu().FrameCount('D'), c.d);
    EXPECT_EQ(line.Ecu().FrameCount('Q'), c.q);
    EXPECT_EQ(line.Ecu().FrameCount('V'), c.v);
}

// The flag's number picks the reply that is spoilt. With 3 it is the reply to Q, as Ping and D
// came before, so Q is sent twice while D and V are sent once.
INSTANTIATE_TEST_SUITE_P(
    Replies, StrayByte,
    ::testing::Values(StrayCase{"beforeD", {"--stale-byte", "2"}, 2, 1, 1},
                      StrayCase{"beforeQ", {"--stale-byte", "3"}, 1, 2, 1},
                      StrayCase{"beforeV", {"--stale-byte", "4"}, 1, 1, 2},
                      // On a wire the rest of the shifted reply comes in after the read ends.
                      StrayCase{
                          "beforeQPaced", {"--stale-byte", "3", "--baud-pace", "9600"}, 1, 2, 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Replies, ACodeQueryTakesWhatIsAlreadyWaitingOnItsFirstAttempt) {
    EcuSimLine line;
    ComPort port(line.Settings());
    // An acknowledge nobody waited for: its first byte is taken, the other four wait.
    ASSERT_TRUE(port.Send(":?y", 3));
    char first = 0;
    ASSERT_TRUE(port.Receive(&first, 1));
    ASSERT_EQ(first, ':');
    // Taken here so that the check below counts just the purges of the query.
    const int purges = port.WriteCounters().purges;
    std::string code;
    // Four old bytes are waiting, so the first attempt reads them followed by the start of its own
    // reply and rejects the mixture. The retry starts from an emptied input and gets the whole
    // code.
    ASSERT_TRUE(port.ReadConsoleCode(code));
    EXPECT_EQ(code, "CNS00001");
    // The first attempt read the waiting bytes ahead of its reply; only the retry purged.
    EXPECT_EQ(line.Ecu().FrameCount('Q'), 2);
    EXPECT_EQ(port.WriteCounters().purges - purges, 1);
}

TEST(Replies, ACleanCodeQueryPurgesNothing) {
    EcuSimLine line;
    ComPort port(line.Settings());
    std::string code;
    ASSERT_TRUE(port.ReadCalibrationCode(code));
    // Opening the port does not count as a purge either, as the total is compared with zero.
    EXPECT_EQ(port.WriteCounters().purges, 0);
}

TEST(Replies, IdentificationCodesComeOutAsTheEcuSentThem) {
    // The codes hold an underscore, letters beyond F and dots, so a query that took its reply for
    // hex digits would fail here.
    EcuSimLine line({"--codes", "GEN_0042,ABCDEFGH,V1.2.3.4", "--password-address", "0001FF00"});
    ComPort port(line.Settings());
    const auto codes = Identify(port);
    ASSERT_TRUE(codes);
    std::string address;
    ASSERT_TRUE(port.ReadPasswordAddress(address));
    EXPECT_EQ(codes->calibration, "GEN_0042");
    EXPECT_EQ(codes->console, "ABCDEFGH");
    EXPECT_EQ(codes->v, "V1.2.3.4");
    EXPECT_EQ(address, "0001FF00");
}

// ---- block transfer -----------------------------------------------------------------------

struct CountCase {
    const char* what;
    bool write;
    int count;
    bool result;
    // The frame without its checksum, or null when the call has to be refused before a byte is
    // written.
    const char* frameSent;
};

class BlockCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(BlockCounts, CountsOutsideZeroTo127SendNothing) {
    const auto& c = GetParam();
    EcuSimLine line;
    ComPort port(line.Settings());
    // Larger than the largest count tried, so the refusal of 128 does not come from a lack of
    // room.
    std::uint8_t data[200] = {};
    const bool result = c.write ? port.WriteBlock(0x20800, c.count, data)
                                : port.ReadBlock(0x20800, c.count, data, {});
    EXPECT_EQ(result, c.result);
    const auto frames = line.Ecu().Frames();
    if (c.frameSent == nullptr) {
        EXPECT_TRUE(frames.empty());
        // The empty frame record alone would not show bytes that never made up a frame; the port's
        // own counter does.
        EXPECT_EQ(port.WriteCounters().writes, 0);
    } else {
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].text, WithChecksum(c.frameSent));
    }
}

// Zero is a valid count and still sends a frame: address 00020800 followed by count 00 and no
// data. The first count refused at the upper end is 128, and the transfer test below uses the full
// 127.
INSTANTIATE_TEST_SUITE_P(Counts, BlockCounts,
                         ::testing::Values(CountCase{"write128", true, 128, false, nullptr},
                                           CountCase{"read128", false, 128, false, nullptr},
                                           CountCase{"writeNegative", true, -1, false, nullptr},
                                           CountCase{"readNegative", false, -1, false, nullptr},
                                           CountCase{"write0", true, 0, true, ":W0002080000"},
                                           CountCase{"read0", false, 0, true, ":R0002080000"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(BlockTransfer, WrittenBytesReadBackThroughTheEcuMemory) {
    EcuSimLine line;
    ComPort port(line.Settings());
    std::vector<std::uint8_t> out(127);
    // The values run from 255 down to 3 in steps of two, so no two bytes are equal and a swapped
    // or shifted byte is noticed.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(255 - 2 * i);
    ASSERT_TRUE(port.WriteBlock(0x21810, 127, out.data()));
    // Looking into the ECU's memory directly keeps a matching error in writing and reading from
    // cancelling itself out.
    EXPECT_EQ(line.Ecu().ReadMemory(0x21810, 127), out);
    std::vector<std::uint8_t> in(127);
    ASSERT_TRUE(port.ReadBlock(0x21810, 127, in.data(), {}));
    EXPECT_EQ(in, out);
}

// ---- the password step ----------------------------------------------------------------------

struct PasswordCase {
    const char* what;
    // Answers in the order of the prompts, with the last one repeated; nullopt means that nothing
    // was typed. The list must not be empty.
    std::vector<std::optional<std::string>> typed;
    bool result;
    int prompts;
    int passwordFrames;
};

class PasswordStep : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordStep, AProtectedReadAsksForThePasswordEachAttempt) {
    const auto& c = GetParam();
    EcuSimLine line;
    ComPort port(line.Settings());
    std::size_t prompts = 0;
    const auto prompt = [&]() -> std::optional<std::string> {
        // With two answers the indexes go 0, 1, 1 and so on; with one answer all prompts get the
        // same.
        const auto typed = c.typed[std::min(prompts, c.typed.size() - 1)];
        ++prompts;
        return typed;
    };
    std::uint8_t data[16] = {};
    EXPECT_EQ(port.ReadBlock(ConsoleEcu::kCalibrationStart + 8, 16, data, prompt), c.result);
    EXPECT_EQ(static_cast<int>(prompts), c.prompts);
    EXPECT_EQ(line.Ecu().FrameCount('S'), c.passwordFrames);
    const auto expected = line.Ecu().ReadMemory(ConsoleEcu::kCalibrationStart + 8, 16);
    // A failed read must leave the caller's buffer as it was, here all zeros.
    if (c.result)
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data));
    else
        EXPECT_TRUE(std::all_of(data, data + 16, [](auto b) { return b == 0; }));
}

// A wrong password uses up an attempt and leads to a new prompt, five at most. An empty answer
// ends the read at once: one prompt, no S frame and no further attempt.
INSTANTIATE_TEST_SUITE_P(
    Typed, PasswordStep,
    ::testing::Values(PasswordCase{"right", {"1A2B3C4D"}, true, 1, 1},
                      PasswordCase{"wrongThenRight", {"00000000", "1A2B3C4D"}, true, 2, 2},
                      PasswordCase{"alwaysWrong", {"1A2B3C4E"}, false, 5, 5},
                      PasswordCase{"nothingTyped", {std::nullopt}, false, 1, 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(PasswordStep, RightPasswordReadsTheDataAfterOneAttempt) {
    EcuSimLine line;
    ComPort port(line.Settings());
    std::uint8_t data[4] = {};
    ASSERT_TRUE(port.ReadBlock(ConsoleEcu::kCalibrationStart, 4, data,
                               [] { return std::optional<std::string>("1A2B3C4D"); }));
    const auto frames = line.Ecu().Frames();
    // The request, the password and the same request again: the data comes only with the repeated
    // read. In the S frame the password stands where other frames carry the address.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].text, WithChecksum(":R0001000004"));
    EXPECT_EQ(frames[1].text, WithChecksum(":S1A2B3C4D08"));
    EXPECT_EQ(frames[2].text, frames[0].text);
    EXPECT_EQ(data[0], 3);
    EXPECT_EQ(data[3], 24);
}

struct WritePasswordCase {
    const char* what;
    std::vector<std::string> flags;
    // Eight hex digits, used both as text in the expected frame and as a number for looking into
    // the memory.
    const char* address;
};

class WritePassword : public ::testing::TestWithParam<WritePasswordCase> {};

TEST_P(WritePassword, WritesThePasswordAtTheAddressTheEcuGivesOrTheDefault) {
    const auto& c = GetParam();
    EcuSimLine line(c.flags);
    ComPort port(line.Settings());
    ASSERT_TRUE(port.WritePassword("CAFE0042"));
    const auto frames = line.Ecu().Frames();
    ASSERT_FALSE(frames.empty());
    // Only the last frame is compared, because the G frames come before it and their number
    // depends on the case. The password's eight characters serve directly as the hex digits of
    // four data bytes, so CAFE0042 is stored as CA FE 00 42.
    EXPECT_EQ(frames.back().text, WithChecksum(std::string(":W") + c.address + "04CAFE0042"));
    const auto stored = line.Ecu().ReadMemory(std::stoul(c.address, nullptr, 16), 4);
    EXPECT_EQ(stored, (std::vector<std::uint8_t>{0xCA, 0xFE, 0x00, 0x42}));
}

INSTANTIATE_TEST_SUITE_P(
    Address, WritePassword,
    ::testing::Values(WritePasswordCase{"answered", {}, "0002FFF0"},
                      // G is rejected every time: the password goes to the fixed address.
                      WritePasswordCase{"gRejected", {"--bad-checksum-for", "G"}, "0002FFFC"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
