/*
 * Runs the acquisition worker against a simulated ECU and compares what the run reported with the
 * command frames the simulator counted and with the recording file. A test starts the ECU, changes
 * packet_ if it needs to, and then makes and starts the worker. Faults come from simulator flags,
 * from the test holding or cutting the port, or from the packet and the device name. Whole event
 * lists are compared once the worker has gone, because "Stopped" is their last entry. The file
 * name test needs neither ECU nor worker.
 */
#include "AcquisitionRig.h"

#include <dirent.h>
#include <unistd.h>

using namespace platform;

namespace {

// How many descriptors of this process are open on `path`.
int OpenCount(const std::string& path) {
    int count = 0;
    // If the folder cannot be opened the count is 0, so a wait for one open descriptor times out
    // instead of passing.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return 0;
    while (const dirent* e = ::readdir(dir)) {
        char target[512];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        // readlink adds no terminating zero, so the text is built from the returned length. The
        // entries "." and ".." are not links and give -1, which the check for n > 0 drops.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path)
            ++count;
    }
    ::closedir(dir);
    return count;
}

// A packet of `bytes` bytes made of 32-bit and 8-bit quantities.
std::unique_ptr<PacchettoCons> PacketOfBytes(int bytes) {
    std::vector<std::uint8_t> types;
    // Takes four bytes at a time, then single ones: 9 bytes give the codes 2, 2, 0. Zero or less
    // gives a packet without quantities.
    for (int left = bytes; left > 0; left -= left >= 4 ? 4 : 1)
        types.push_back(left >= 4 ? 2 : 0);
    const std::size_t n = types.size();
    std::vector<int> positions(n);
    // Positions count from 1, not from 0.
    for (std::size_t i = 0; i < n; ++i)
        positions[i] = static_cast<int>(i) + 1;
    return std::make_unique<PacchettoCons>(
        types, std::vector<double>(n, 0), std::vector<std::string>(n, "q"),
        std::vector<double>(n, 0), std::vector<double>(n, 1), positions, std::vector<int>(n, 0));
}

// What the test itself spoils around the start. With None the fault comes from the simulator's
// flags or the device name.
enum class Setup { None, PortHeld, HangUpBeforeCheck, PacketTooBig };

struct ErrorCase {
    const char* name;
    std::vector<std::string> flags;
    Setup setup;
    std::string device; // empty: the sample device file
    // Several causes share a number (41 stands in five rows), so the tail and the start count are
    // checked along with it.
    int message;
    std::string tail;  // what follows the message text
    int startCommands; // how many stream starts the ECU saw
};

// A run that fails before its stream starts reports no more than this.
const std::vector<std::string> kHandshakeFailed = {"Identifying", "Error", "Stopped"};

// GoogleTest prints a parameter through this operator; without it a failing case would show the
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ErrorCase& c) {
    return out << c.name;
}

// The rig is already a test fixture, so only the parameter interface is added. TestWithParam would
// bring in a second Test base.
class AcquisitionErrors : public AcquisitionRig, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(AcquisitionErrors, EndWithOneMessageBoxAndTheLinkClosed) {
    const ErrorCase& c = GetParam();
    StartEcu(c.flags);
    // Declared outside the if because the port must stay taken until the worker has failed on it.
    std::unique_ptr<ComPort> holder;
    if (c.setup == Setup::PortHeld) {
        holder = std::make_unique<ComPort>(Settings());
        ASSERT_EQ(holder->Status(), 0);
    }
    // One byte over the limit. A packet of exactly kMaxByteSize starts the stream, as a test
    // further down shows.
    if (c.setup == Setup::PacketTooBig)
        packet_ = PacketOfBytes(AcquisizioneTh::kMaxByteSize + 1);

    MakeWorker(c.device.empty() ? SamplePath() : c.device);
    if (c.setup == Setup::HangUpBeforeCheck) {
        // The line goes once the worker holds the port and waits for its first check.
        ticker_->Pause(true);
        worker_->Start();
        // The descriptor count tells from outside that the worker has opened the port. Hanging up
        // earlier would test a failed open instead of a failed check.
        ASSERT_TRUE(WaitUntil([&] { return OpenCount(sim_->SlavePath()) == 1; }));
        sim_->Server().HangUp();
        ticker_->Pause(false);
    } else {
        worker_->Start();
    }

    ASSERT_TRUE(WaitFinished());
    // The flag is waited for separately, so the test does not rely on it being set by the time the
    // worker has finished.
    ASSERT_TRUE(WaitUntil([&] { return endedByError_.load(); }));
    const auto errors = report_.Errors();
    ASSERT_EQ(errors.size(), 1u);
    // A list without the added messages names the cause of a held port in English.
    const std::string tail =
        c.setup == Setup::PortHeld
            ? "\n" + sim_->SlavePath() +
                  ": The device is already in use, by another program or by a console run."
            : c.tail;
    EXPECT_EQ(errors[0].message, c.message);
    EXPECT_EQ(errors[0].detail, tail);
    // 'T' is the stream start: 0 shows that the run failed before sending it, 1 that it failed on
    // the start itself.
    EXPECT_EQ(sim_->Ecu().FrameCount('T'), c.startCommands);
    ExpectBlankValues();

    // The test's own hold must go first, or the new open would fail because of it. After a hang-up
    // the line is gone, so that case skips the check.
    holder.reset();
    if (c.setup != Setup::HangUpBeforeCheck) {
        ComPort again(Settings());
        EXPECT_EQ(again.Status(), 0) << "the worker still holds the port";
    }
    // "Stopped" ends the expected list, so the worker is destroyed before the events are compared.
    worker_.reset();
    EXPECT_EQ(report_.Events(), kHandshakeFailed);
    ExpectStopped();
}

// The rows follow the handshake: opening the port, the check '?', the code query 'Q', the packet
// size, the start 'T'. An oversized packet is refused before 'T' goes out, hence its count of 0.
// Message 42 has an empty tail when the query failed and a code when one was read but did not
// match. "CNS_ABC$01.DCN" has three characters where eight are needed, so it yields no code and
// cannot match.
INSTANTIATE_TEST_SUITE_P(
    Handshake, AcquisitionErrors,
    ::testing::Values(
        ErrorCase{"PortHeldElsewhere", {}, Setup::PortHeld, "", 38, "", 0},
        ErrorCase{"LineGoneBeforeCheck", {}, Setup::HangUpBeforeCheck, "", 39, "", 0},
        ErrorCase{"NoAnswerToCheck", {"--no-answer", "?"}, Setup::None, "", 40, "", 0},
        ErrorCase{"CheckNotAcknowledged", {"--lower-case"}, Setup::None, "", 41, "", 0},
        ErrorCase{"CheckRefused", {"--nak-for", "?"}, Setup::None, "", 41, "", 0},
        ErrorCase{"CodeQueryFails", {"--bad-checksum-for", "Q"}, Setup::None, "", 42, "", 0},
        ErrorCase{"CodesDiffer", {"--wrong-code-at", "1"}, Setup::None, "", 42, "DEMO0000", 0},
        ErrorCase{"FileNameWithoutCode", {}, Setup::None, "/x/CNS_ABC$01.DCN", 42, kDemoCode, 0},
        ErrorCase{"PacketTooBig", {}, Setup::PacketTooBig, "", 41, "", 0},
        ErrorCase{"NoAnswerToStart", {"--no-answer", "T"}, Setup::None, "", 41, "", 1},
        ErrorCase{"StartReplyChecksum", {"--bad-checksum-for", "T"}, Setup::None, "", 40, "", 1},
        ErrorCase{"StartRefused", {"--nak-for", "T"}, Setup::None, "", 44, "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleCodeOfFile, TakesEightCharactersBetweenUnderscoreAndDollar) {
    EXPECT_EQ(AcquisizioneTh::ConsoleCodeOfFile("C:\\data\\CNS_ABCDEFGH$01.DCN"), "ABCDEFGH");
    EXPECT_EQ(AcquisizioneTh::ConsoleCodeOfFile("/data/CNS_ABCDEFGH$01.DCN"), "ABCDEFGH");
    // The cut at the first '.' leaves "CNS_12345678$X", so further dots behind the '$' do not
    // matter.
    EXPECT_EQ(AcquisizioneTh::ConsoleCodeOfFile("/data/CNS_12345678$X.Y.DCN"), "12345678");
    EXPECT_EQ(AcquisizioneTh::ConsoleCodeOfFile("ABCDEFGH$01.DCN"), "");
    // The length must be exactly eight: three and nine characters both give an empty code, not a
    // padded or shortened one.
    EXPECT_EQ(AcquisizioneTh::ConsoleCodeOfFile("CNS_ABC$01.DCN"), "");
    EXPECT_EQ(AcquisizioneTh::ConsoleCodeOfFile("CNS_ABCDEFGHI$01.DCN"), "");
    // Everything from the first '.' on is dropped before the code is looked for.
    EXPECT_EQ(AcquisizioneTh::ConsoleCodeOfFile("/a.b/CNS.ABCDEFGH$01.DCN"), "");
    EXPECT_EQ(AcquisizioneTh::ConsoleCodeOfFile("/data/CNS_ABCDEFGH.DCN"), "");
}

using AcquisitionRun = AcquisitionRig;

// One streaming run with every third frame's checksum wrong and the recording on from the first
// accepted frame: the .tut file then holds every accepted frame, which the viewer's refreshes
// must match.
TEST_F(AcquisitionRun, RefreshesEveryFifteenthAcceptedFrameAndCountsBadFrames) {
    StartEcu({"--bad-frame-every", "3", "--frame-noise-every", "2"});
    // Hidden quantities get no box but are still recorded, so the two outputs differ in width and
    // the comparison below has to skip them.
    packet_->Hide(1);
    packet_->Hide(4);
    const int shown = ShownCount();
    MakeWorker();
    // Set before the start so that the first data line of the file is the first accepted frame.
    // The index arithmetic below depends on it.
    worker_->SetLogging(true);
    worker_->Start();

    // Four refreshes mean at least 60 accepted frames.
    ASSERT_TRUE(WaitUntil([&] { return report_.Values().size() >= 4; }));
    EXPECT_TRUE(report_.Saw("Identifying"));
    EXPECT_TRUE(report_.Saw("Streaming"));
    EXPECT_EQ(report_.Of("RecordingStarted").size(), 1u);
    EXPECT_TRUE(report_.Of("RecordingStopped").empty());
    worker_->RequestStop();
    ASSERT_TRUE(WaitFinished());
    EXPECT_TRUE(report_.Saw("Stopping"));
    EXPECT_FALSE(sim_->Ecu().Streaming()) << "the stop sequence did not stop the stream";
    worker_.reset();
    EXPECT_TRUE(report_.Errors().empty());
    EXPECT_FALSE(endedByError_);

    const auto tut = LoggerFiles(".tut");
    ASSERT_EQ(tut.size(), 1u);
    EXPECT_EQ(report_.Of("RecordingStarted")[0], "RecordingStarted " + DataFolder() + "/" + tut[0]);
    auto lines = Split(ReadWholeFile(DataFolder() + "/" + tut[0]), "\r\n");
    // Splitting a text that ends in a line break leaves an empty last piece, which also proves
    // that the last line was written whole.
    ASSERT_EQ(lines.back(), "");
    lines.pop_back();
    lines.erase(lines.begin()); // header
    const int frames = static_cast<int>(lines.size());

    // The values: refreshes of all shown boxes, then one blanking at the stop.
    const auto values = report_.Values();
    const int groups = static_cast<int>(values.size());
    // The last group is the blanking, so it is not counted: 67 accepted frames give 4 refreshes
    // and 5 groups.
    ASSERT_EQ(groups - 1, frames / 15) << frames << " accepted frames";
    for (int g = 0; g < groups; ++g) {
        const auto fields = g + 1 < groups
                                ? Split(lines[static_cast<std::size_t>(15 * g + 14)], "\t")
                                : std::vector<std::string>();
        const auto& texts = values[static_cast<std::size_t>(g)];
        ASSERT_EQ(static_cast<int>(texts.size()), shown) << "refresh " << g;
        // Runs over the shown boxes while i runs over all quantities. With 1 and 4 hidden,
        // quantity 2 is in box 1 and quantity 5 in box 3.
        int n = 0;
        for (int i = 0; i < packet_->QuantityCount(); ++i) {
            if (!packet_->IsShown(i))
                continue;
            EXPECT_EQ(texts[static_cast<std::size_t>(n)],
                      fields.empty() ? "" : fields[static_cast<std::size_t>(i)])
                << "refresh " << g << ", quantity " << packet_->QuantityAt(i)->Name();
            ++n;
        }
    }

    // Every wrong frame is counted once, in order, and accepted frames are counted on.
    const auto bad = report_.Of("BadChecksums");
    // Each report carries the running total, so the texts must read 1, 2, 3 without a gap or a
    // repeat.
    int count = 0;
    for (const auto& text : bad)
        EXPECT_EQ(text, "BadChecksums " + std::to_string(++count));
    const auto log = report_.Log();
    EXPECT_EQ(static_cast<int>(std::count(log.begin(), log.end(), "Frame")), frames)
        << "every accepted frame is recorded";
    // One frame in three is wrong: about one wrong for two accepted.
    EXPECT_GE(count, frames / 4) << "too few frames were found wrong";
    // For 60 accepted frames about 30 wrong ones are expected, and the two bounds allow 15 to 60.
    EXPECT_LE(count, frames) << "good frames were found wrong";
    ExpectStopped();
}

TEST_F(AcquisitionRun, BytesBeforeTheColonAreSkipped) {
    StartEcu({"--frame-noise-every", "1"});
    StartWorker();
    ASSERT_TRUE(WaitUntil([&] { return report_.Values().size() >= 2; }));
    // Noise in front of a frame must not be taken for a frame with a wrong checksum.
    EXPECT_EQ(worker_->ChecksumErrors(), 0);
    StopConsole();
    EXPECT_EQ(report_.Events(),
              (std::vector<std::string>{"Identifying", "Streaming", "Stopping", "Stopped"}));
}

TEST_F(AcquisitionRun, StopSequenceGivesUpOnAnEcuThatKeepsStreaming) {
    // Presence check, code query and stream start are answered, nothing after.
    StartEcu({"--mute-after", "3"});
    StartWorker();
    // A stop asked before this point would fall into the handshake, which is another test's case.
    ASSERT_TRUE(WaitUntil([&] { return report_.Saw("Streaming"); }));
    worker_->RequestStop();
    ASSERT_TRUE(WaitFinished());
    ASSERT_TRUE(WaitUntil([&] { return endedByError_.load(); }));
    const auto errors = report_.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, 41);
    EXPECT_EQ(errors[0].detail, "");
    // The first '?' is the presence check; the others show that each attempt to stop sends one '?'
    // before the worker gives up.
    EXPECT_EQ(sim_->Ecu().FrameCount('?'), 1 + AcquisizioneTh::kStopAttempts);
    ExpectBlankValues();
    worker_.reset();
    EXPECT_EQ(report_.Events(), (std::vector<std::string>{"Identifying", "Streaming", "Stopping",
                                                          "Error", "Stopped"}));
    ExpectStopped();
}

TEST_F(AcquisitionRun, StopAskedDuringTheHandshakeIsServedOnceTheStreamRuns) {
    StartEcu();
    MakeWorker();
    // With the ticker paused the worker cannot get through its first check, so the request surely
    // comes before the stream runs.
    ticker_->Pause(true);
    worker_->Start();
    worker_->RequestStop();
    ticker_->Pause(false);

    ASSERT_TRUE(WaitFinished()) << "the stop request was lost";
    // The handshake is not cut short: the stream is started once and then stopped in the regular
    // way.
    EXPECT_EQ(sim_->Ecu().FrameCount('T'), 1);
    EXPECT_FALSE(sim_->Ecu().Streaming());
    EXPECT_TRUE(report_.Errors().empty());
    ExpectBlankValues();
    worker_.reset();
    EXPECT_FALSE(endedByError_);
    EXPECT_EQ(report_.Events(),
              (std::vector<std::string>{"Identifying", "Streaming", "Stopping", "Stopped"}));
    ExpectStopped();
}

TEST_F(AcquisitionRun, PacketOfTheLargestFrameThatFitsStartsTheStream) {
    StartEcu();
    packet_ = PacketOfBytes(AcquisizioneTh::kMaxByteSize);
    StartWorker();
    // The start command is proof enough, since a packet one byte larger ends the run without one.
    ASSERT_TRUE(WaitUntil([&] { return sim_->Ecu().FrameCount('T') == 1; }));
    StopConsole();
    EXPECT_TRUE(report_.Errors().empty());
}

TEST_F(AcquisitionRun, LineDroppingMidStreamEndsWithErrorAndLeavesWholeLines) {
    StartEcu({"--close-after", "40"});
    MakeWorker();
    worker_->SetLogging(true);
    worker_->Start();
    ASSERT_TRUE(WaitFinished());
    ASSERT_TRUE(WaitUntil([&] { return endedByError_.load(); }));
    const auto errors = report_.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, 41);
    ExpectBlankValues();
    worker_.reset();
    // The recording simply ends with the run.
    EXPECT_TRUE(report_.Of("RecordingStopped").empty());
    EXPECT_EQ(report_.Events().back(), "Stopped");
    EXPECT_EQ(report_.Events()[report_.Events().size() - 2], "Error");
    ExpectStopped();

    const auto tut = LoggerFiles(".tut");
    ASSERT_EQ(tut.size(), 1u);
    const std::string text = ReadWholeFile(DataFolder() + "/" + tut[0]);
    ASSERT_GE(text.size(), 2u);
    // The file must end on a line break even though the line dropped in the middle of the run.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    auto lines = Split(text, "\r\n");
    lines.pop_back();
    EXPECT_GE(lines.size(), 2u);
    for (std::size_t k = 1; k < lines.size(); ++k)
        EXPECT_EQ(Split(lines[k], "\t").size(), static_cast<std::size_t>(packet_->QuantityCount()))
            << "line " << k;
}

} // namespace

namespace {

// The sample packet with a quantity of type "none" after its others: no value of it can be shown.
std::unique_ptr<PacchettoCons> WithNoneLast(const PacchettoCons& sample) {
    std::vector<std::uint8_t> types;
    std::vector<double> raws, mins, maxs;
    std::vector<std::string> names;
    std::vector<int> positions, decimals;
    // Goes one step past the sample's last quantity; there q is null and the fixed values describe
    // the added one.
    for (int i = 0; i <= sample.QuantityCount(); ++i) {
        const Variabile* q = i < sample.QuantityCount() ? sample.QuantityAt(i) : nullptr;
        types.push_back(q ? q->TypeCode() : 6);
        raws.push_back(q ? q->Raw() : 0);
        names.push_back(q ? q->Name() : "none");
        mins.push_back(q ? q->Min() : 0);
        maxs.push_back(q ? q->Max() : 1);
        positions.push_back(i + 1);
        decimals.push_back(sample.DecimalsAt(i));
    }
    return std::make_unique<PacchettoCons>(types, raws, names, mins, maxs, positions, decimals);
}

TEST_F(AcquisitionRun, AValueThatCannotBeShownEndsTheRunAfterTheValuesBeforeIt) {
    StartEcu();
    packet_ = WithNoneLast(*packet_);
    StartWorker();
    ASSERT_TRUE(WaitFinished());
    ASSERT_TRUE(WaitUntil([&] { return endedByError_.load(); }));
    const auto errors = report_.Errors();
    ASSERT_EQ(errors.size(), 1u);
    // This failure has no number in the message list; -1 goes with the text of the exception as
    // the detail.
    EXPECT_EQ(errors[0].message, -1);
    EXPECT_EQ(errors[0].detail, "EVariabile: Tipo 'none'");
    // The refresh of the 15th frame got every value but the last, then the values went blank.
    const auto values = report_.Values();
    // One group is the refresh that broke off, the other the blanking. No "Stopping" is reported
    // below, as nobody asked for a stop.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(static_cast<int>(values[0].size()), ShownCount() - 1);
    for (const auto& text : values[0])
        EXPECT_FALSE(text.empty());
    ExpectBlankValues();
    worker_.reset();
    EXPECT_EQ(report_.Events(),
              (std::vector<std::string>{"Identifying", "Streaming", "Error", "Stopped"}));
    ExpectStopped();
}

} // namespace
