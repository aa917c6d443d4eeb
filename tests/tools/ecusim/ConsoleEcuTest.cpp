/*
 * Drives a simulated ECU console as a client on its serial line would, and checks the bytes that
 * come back. The tests that talk to it build their own simulator and open a raw line on its path,
 * so written memory, a given password or a running stream cannot leak into another case. Two
 * parameterized suites cover requests and replies, first plain, then with fault flags. The Stream
 * tests follow the continuous output that a T request starts and a presence check ends, while the
 * StreamLayout tests need no line at all.
 */
#include "tests/tools/ecusim/RawLine.h"
#include "tools/ecusim/ConsoleSim.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace ecusim;
using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// Starting in the constructor lets a test open SlavePath() straight away. Declare the RawLine
// after the Sim, so that the line is destroyed before the simulator it is connected to.
struct Sim {
    explicit Sim(const std::vector<std::string>& flags = {},
                 StreamLayout layout = StreamLayout::BuiltIn())
        : sim(ConsoleOptions::Parse(flags), std::move(layout)) {
        sim.Start();
    }
    ConsoleSim sim;
};

struct LineCase {
    // Becomes the last part of the test's name, so it has to be unique in its suite and hold only
    // letters, digits or underscores.
    const char* what;
    std::string sent;
    std::string expected;
};

class Answers : public ::testing::TestWithParam<LineCase> {};

TEST_P(Answers, EachGoodFrameGetsItsReplyAndAnythingElseIsSkipped) {
    Sim sim;
    RawLine line(sim.sim.SlavePath());
    ASSERT_TRUE(line.Ok());
    line.Write(GetParam().sent);
    // Asking for one byte more than expected makes a surplus reply show up as a mismatch; with an
    // empty expectation it proves the silence.
    EXPECT_EQ(line.Read(GetParam().expected.size() + 1), GetParam().expected);
}

// The last byte of a frame is the sum of the bytes before it, modulo 256: 3A + 4F + 4B + 21 gives
// F5, so this is five bytes long. In the same way ':' + '?' is 79, the letter y, which makes ":?y"
// a whole presence check.
const std::string kAck = Framed(":OK!");

// In the R and W requests the last two digits count bytes: reading 03 after writing the two bytes
// ABCD gives ABCDFF, the third never written. The noise string needs its explicit length of 6
// because it contains a zero byte. Where a broken frame is followed by ":?y", the single
// acknowledge shows both that the broken one got no reply and that the next one was still
// recognised.
INSTANTIATE_TEST_SUITE_P(
    Frames, Answers,
    ::testing::Values(LineCase{"presence", ":?y", kAck},
                      LineCase{"noiseBefore", std::string("xx\0\xFF\r\n", 6) + ":?y", kAck},
                      LineCase{"badChecksumUnanswered", ":?z", ""},
                      LineCase{"resyncAfterBadFrame", ":?z:?y", kAck},
                      LineCase{"resyncInsideFrame", ":D00:?y", kAck},
                      LineCase{"unknownLetter", ":Zq:?y", kAck},
                      LineCase{"codes", Framed(":D0000000008") + Framed(":V0000000008"),
                               Framed(":OK!CAL00001") + Framed(":OK!VER00001")},
                      LineCase{"passwordAddress", Framed(":G0000000008"), Framed(":OK!0002FFF0")},
                      LineCase{"protectedRead", Framed(":R0001000004"), Framed(":PAS")},
                      LineCase{"plainRead", Framed(":R0003000002"), Framed(":OK!FFFF")},
                      LineCase{"wrongPassword", Framed(":S1A2B3C4E08"), Framed(":NO!")},
                      LineCase{"passwordThenRead", Framed(":S1A2B3C4D08") + Framed(":R0001000002"),
                               kAck + Framed(":OK!030A")},
                      LineCase{"writeThenRead", Framed(":W0002000002ABCD") + Framed(":R0002000003"),
                               kAck + Framed(":OK!ABCDFF")},
                      LineCase{"badHexInWrite", Framed(":W00020000021Z") + ":?y", kAck}),
    [](const auto& info) { return std::string(info.param.what); });

struct FaultCase {
    const char* what;
    std::vector<std::string> flags;
    std::string sent;
    std::string expected;
};

class FaultyAnswers : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyAnswers, FaultsChangeTheRepliesAsTheirFlagsSay) {
    Sim sim(GetParam().flags);
    RawLine line(sim.sim.SlavePath());
    line.Write(GetParam().sent);
    EXPECT_EQ(line.Read(GetParam().expected.size() + 1), GetParam().expected);
}

const std::string kQ = Framed(":Q0000000008");

// The expected bytes follow from the plain acknowledge 3A 4F 4B 21 F5: a bad checksum is one too
// high, F6, and dropping every third byte loses the K. With --lower-case the checksum is that of
// the lowered text, so the frame is still valid; --lower-digits leaves the OK in capitals.
INSTANTIATE_TEST_SUITE_P(
    Flags, FaultyAnswers,
    ::testing::Values(
        FaultCase{"badChecksumEverySecond",
                  {"--bad-checksum-every", "2"},
                  ":?y:?y",
                  kAck + ":OK!" + static_cast<char>(0xF6)},
        FaultCase{"lowerCase", {"--lower-case"}, kQ, Framed(":ok!cns00001")},
        FaultCase{"lowerDigits", {"--lower-digits"}, Framed(":R0003000001"), Framed(":OK!ff")},
        FaultCase{"dropEveryThird", {"--drop-every", "3"}, ":?y", ":O!\xF5"},
        FaultCase{"noAnswer", {"--no-answer", "Q"}, kQ + ":?y", kAck},
        FaultCase{"wrongCodeAtSecond",
                  {"--wrong-code-at", "2"},
                  kQ + kQ,
                  Framed(":OK!CNS00001") + Framed(":OK!CNS00000")},
        FaultCase{"staleByte", {"--stale-byte", "1"}, ":?y", "#" + kAck}),
    [](const auto& info) { return std::string(info.param.what); });

// The stream: ack, then frames of the layout until a presence check.
std::vector<std::string> StreamFrames(RawLine& line, std::size_t digits, int count) {
    // Frames are cut by length alone, the digits plus two framing bytes, so the acknowledge must
    // already have been read or every frame would be shifted.
    std::vector<std::string> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(line.Read(digits + 2));
    return frames;
}

TEST(Stream, FramesCarryTheLayoutUntilAPresenceCheckIsAcknowledged) {
    Sim sim({"--frame-interval", "2"});
    RawLine line(sim.sim.SlavePath());
    line.Write(Framed(":T0000000008"));
    ASSERT_EQ(line.Read(5), kAck);
    const std::size_t digits = 2 * StreamLayout::BuiltIn().ByteSize();
    const auto frames = StreamFrames(line, digits, 20);
    for (const auto& frame : frames)
        EXPECT_TRUE(GoodStreamFrame(frame, digits)) << frame;
    // The values move with time, so frames this far apart must differ.
    EXPECT_NE(frames.front(), frames.back());
    line.Write(":?y");
    // Stream bytes may still come before the acknowledge, then nothing.
    std::string tail = line.Read(400);
    // With fewer than 5 bytes the unsigned subtraction below would wrap and substr would throw.
    ASSERT_GE(tail.size(), 5u);
    EXPECT_EQ(tail.substr(tail.size() - 5), kAck);
    EXPECT_EQ(line.Read(1), "");
    EXPECT_FALSE(sim.sim.Ecu().Streaming());
}

TEST(Stream, StallBadFramesAndHangUp) {
    const std::size_t digits = 2 * StreamLayout::BuiltIn().ByteSize();
    {
        Sim sim({"--stall-after", "3", "--frame-interval", "1"});
        RawLine line(sim.sim.SlavePath());
        line.Write(Framed(":T0000000008"));
        // Asks for the acknowledge and four frames but gets only three frames, which is the stall.
        // The presence check after it must still be answered.
        EXPECT_EQ(line.Read(5 + 4 * (digits + 2)).size(), 5 + 3 * (digits + 2));
        line.Write(":?y");
        EXPECT_EQ(line.Read(6), kAck);
    }
    {
        Sim sim({"--bad-frame-every", "2", "--frame-interval", "1"});
        RawLine line(sim.sim.SlavePath());
        line.Write(Framed(":T0000000008"));
        ASSERT_EQ(line.Read(5), kAck);
        const auto frames = StreamFrames(line, digits, 4);
        EXPECT_TRUE(GoodStreamFrame(frames[0], digits));
        EXPECT_FALSE(GoodStreamFrame(frames[1], digits));
        EXPECT_TRUE(GoodStreamFrame(frames[2], digits));
        EXPECT_FALSE(GoodStreamFrame(frames[3], digits));
    }
    {
        Sim sim({"--close-after", "2", "--frame-interval", "1"});
        RawLine line(sim.sim.SlavePath());
        line.Write(Framed(":T0000000008"));
        line.Read(5 + 2 * (digits + 2));
        // Once both frames are taken, the hang-up has to surface as a failed read, and promptly,
        // rather than as a wait that runs out with no data.
        std::size_t done = 0;
        char byte = 0;
        const auto start = Clock::now();
        EXPECT_FALSE(line.Port().Read(&byte, 1, done));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(400));
    }
}

TEST(Stream, PacedOutputTakesAtLeastTheWireTime) {
    // No interval between frames, so any delay measured here comes from the pacing.
    Sim sim({"--baud-pace", "9600", "--frame-interval", "0"});
    RawLine line(sim.sim.SlavePath());
    line.Write(Framed(":T0000000008"));
    const auto start = Clock::now();
    // With a layout of 7 bytes this would be 5 + 10 * 16 = 165 bytes, or 171875 microseconds on
    // the wire; the check below allows 2000 less.
    const std::size_t bytes = 5 + 10 * (2 * StreamLayout::BuiltIn().ByteSize() + 2);
    ASSERT_EQ(line.Read(bytes).size(), bytes);
    // 10 bits per byte at 9600 baud.
    EXPECT_GE(Clock::now() - start,
              std::chrono::microseconds(bytes * 10 * 1'000'000 / 9600 - 2000));
}

TEST(StreamLayout, FieldsInPositionOrderAndDigitsForEveryType) {
    // The last number is the position and the fields are added out of order, so a, b, c shows that
    // the layout sorts them. Their types add up to 7 bytes, hence 14 hex digits at whatever time
    // is asked for.
    StreamLayout layout;
    layout.Add({"c", 2, 3});
    layout.Add({"a", 4, 1});
    layout.Add({"none", 6, 4});
    layout.Add({"b", 0, 2});
    ASSERT_EQ(layout.Fields().size(), 4u);
    EXPECT_EQ(layout.Fields()[0].name, "a");
    EXPECT_EQ(layout.Fields()[1].name, "b");
    EXPECT_EQ(layout.Fields()[2].name, "c");
    EXPECT_EQ(layout.ByteSize(), 7);
    for (const double t : {0.0, 1.3, 7.9})
        EXPECT_EQ(layout.FrameDigits(t).size(), 14u);
}

TEST(StreamLayout, SignedValuesStayInsideTheMiddleOfTheirRange) {
    StreamLayout layout;
    layout.Add({"temp", 3, 1});
    for (double t = 0; t < 10; t += 0.25) {
        // The single one-byte field is the whole frame, and stoi reads its two digits as 0 to 255.
        // Patterns above 127 stand for negative values: 9C is 156, which becomes -100, inside the
        // allowed -103 to 102.
        const int pattern = std::stoi(layout.FrameDigits(t), nullptr, 16);
        const int raw = pattern > 127 ? pattern - 256 : pattern;
        // 10% to 90% of the range -128..127.
        EXPECT_GE(raw, -128 + 25);
        EXPECT_LE(raw, 127 - 25);
    }
}

} // namespace
