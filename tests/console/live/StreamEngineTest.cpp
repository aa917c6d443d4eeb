/*
 * Drives StreamEngine over a serial port against a simulated ECU whose flags bring in one fault
 * per table row. The AcquisitionRig fixture supplies the simulator, the port settings, the tick
 * counter and the demo packet. The engine is taken through Start, repeated Take calls, Stop and
 * Close; a fault in one of the first three comes out as a StreamFailure with a message number and
 * a detail. A last test covers Take when the stop flag is already set.
 */
#include "AcquisitionRig.h"

#include "console/live/StreamEngine.h"

using namespace console;
using namespace platform;

namespace {

// Names the engine call in progress; None as a result means that Stop returned without a failure.
enum class Phase { Start, Take, Stop, None };

struct FaultRow {
    const char* name;
    std::vector<std::string> flags;
    Phase fails; // where the StreamFailure comes, None: nowhere
    int message;
    std::string detail;
    // Frames taken before the stop (or before the failure), and how many were wrong at least.
    int frames;
    int wrongAtLeast;
};

// Lets the test framework print a row by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const FaultRow& row) {
    return out << row.name;
}

class StreamEngineFaults : public AcquisitionRig, public ::testing::WithParamInterface<FaultRow> {};

// The engine alone, with no window and no worker thread: each fault of the stand-in ECU ends
// in its phase with its message, or only shows in the frames.
TEST_P(StreamEngineFaults, EachFaultEndsInItsPhaseWithItsMessage) {
    const FaultRow& row = GetParam();
    StartEcu(row.flags);
    Ticker ticker(ticks_);
    // Shares ticks_ with the ticker and is declared after it, so the engine is destroyed first.
    StreamEngine engine(Settings(), ticks_);
    std::atomic<bool> stop{false};
    Phase failed = Phase::None;
    int accepted = 0;
    int wrong = 0;
    std::string digits;
    try {
        // The phase is set before each call, so the catch block finds in it the call that threw.
        failed = Phase::Start;
        engine.Start(kDemoCode, packet_->ByteSize());
        failed = Phase::Take;
        // Frames with a bad checksum count too, so a row with faulty frames still ends after its
        // total. The rows that fail in Take ask for 40 frames, well past the 10 or 5 given to
        // their flags, so the loop cannot finish before the failure.
        while (accepted + wrong < row.frames) {
            switch (engine.Take(stop)) {
            case StreamEngine::Frame::Accepted:
                ++accepted;
                digits = engine.Digits();
                break;
            case StreamEngine::Frame::BadChecksum:
                ++wrong;
                break;
            case StreamEngine::Frame::None:
                ADD_FAILURE() << "no frame without a stop";
                break;
            }
        }
        failed = Phase::Stop;
        engine.Stop();
        failed = Phase::None;
        ASSERT_EQ(row.fails, Phase::None);
    } catch (const StreamFailure& failure) {
        ASSERT_EQ(failed, row.fails) << "failed with message " << failure.Message();
        EXPECT_EQ(failure.Message(), row.message);
        EXPECT_EQ(failure.Detail(), row.detail);
    }
    // Releases the port before it is opened again below.
    engine.Close();
    EXPECT_GE(wrong, row.wrongAtLeast);
    // A failure in Start or Take comes before the frame total is reached, so only the other rows
    // are held to the total and to the digits of the last accepted frame.
    if (row.fails == Phase::None || row.fails == Phase::Stop) {
        EXPECT_EQ(accepted + wrong, row.frames);
        // An accepted frame carries the packet's digits, all hex.
        ASSERT_EQ(digits.size(), static_cast<std::size_t>(2 * packet_->ByteSize()));
        EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << digits;
    }
    if (row.fails == Phase::None) {
        EXPECT_FALSE(sim_->Ecu().Streaming()) << "the stop did not stop the stream";
    }
    // A line hung up cannot be opened again at all.
    if (std::find(row.flags.begin(), row.flags.end(), "--close-after") == row.flags.end()) {
        ComPort again(Settings());
        EXPECT_EQ(again.Status(), 0) << "the engine still holds the port";
    }
}

// Message 42 comes both for a wrong code and for no answer to Q; only the detail, the code or
// nothing, tells them apart. With every second frame bad, about 15 of 30 are wrong, and asking for
// at least 10 leaves some slack.
INSTANTIATE_TEST_SUITE_P(
    Ecusim, StreamEngineFaults,
    ::testing::Values(
        FaultRow{"Healthy", {}, Phase::None, 0, "", 30, 0},
        FaultRow{"NoAnswerToCheck", {"--no-answer", "?"}, Phase::Start, 40, "", 0, 0},
        FaultRow{"WrongChecksumOnCheck", {"--bad-checksum-for", "?"}, Phase::Start, 40, "", 0, 0},
        FaultRow{"LowerCaseAnswer", {"--lower-case"}, Phase::Start, 41, "", 0, 0},
        FaultRow{"WrongCode", {"--wrong-code-at", "1"}, Phase::Start, 42, "DEMO0000", 0, 0},
        FaultRow{"NoAnswerToCode", {"--no-answer", "Q"}, Phase::Start, 42, "", 0, 0},
        FaultRow{"NoAnswerToStart", {"--no-answer", "T"}, Phase::Start, 41, "", 0, 0},
        FaultRow{"WrongChecksumOnStart", {"--bad-checksum-for", "T"}, Phase::Start, 40, "", 0, 0},
        FaultRow{"StartRefused", {"--nak-for", "T"}, Phase::Start, 44, "", 0, 0},
        FaultRow{"WrongFrameChecksums", {"--bad-frame-every", "2"}, Phase::None, 0, "", 30, 10},
        FaultRow{"NoiseBeforeFrames", {"--frame-noise-every", "1"}, Phase::None, 0, "", 30, 0},
        FaultRow{"LineClosedMidStream", {"--close-after", "10"}, Phase::Take, 41, "", 40, 0},
        FaultRow{"StreamStalls", {"--stall-after", "5"}, Phase::Take, 41, "", 40, 0},
        FaultRow{"StopNeverAcknowledged", {"--mute-after", "3"}, Phase::Stop, 41, "", 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AcquisitionRig, StreamEngineTakesNoFrameOnceStopped) {
    StartEcu({"--frame-noise-every", "1", "--frame-interval", "50"});
    Ticker ticker(ticks_);
    StreamEngine engine(Settings(), ticks_);
    engine.Start(kDemoCode, packet_->ByteSize());
    std::atomic<bool> stop{true};
    // With the stop set, bytes before a ':' are not waited past.
    StreamEngine::Frame frame = StreamEngine::Frame::Accepted;
    // A Take may still return a frame while the stop is set, so up to 20 calls are allowed before
    // None has to come.
    for (int k = 0; k < 20 && frame != StreamEngine::Frame::None; ++k)
        frame = engine.Take(stop);
    EXPECT_EQ(frame, StreamEngine::Frame::None);
    // The stop flag only ends the taking; it is Stop() that makes the ECU cease streaming.
    engine.Stop();
    EXPECT_FALSE(sim_->Ecu().Streaming());
}

} // namespace
