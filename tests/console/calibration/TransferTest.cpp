#include "console/calibration/Tabella.h"
#include "tests/console/link/EcuSimLine.h"

#include "CalibrationTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace console;
using namespace platform;

namespace {

// Three 100-byte blocks at hexadecimal addresses. They must match the addresses in ThreeBlockSet,
// and the first code must match the set's code, or the write is refused.
const std::vector<std::string> kThreeBlocks = {"--calibration", "100,00010000,00010100,00010200",
                                               "--codes", "XFER0001,CNS00001,VER00001"};
const std::string kPassword = "1A2B3C4D";

// Gives each block its own pattern: block 0 starts at 0, block 1 at 100 and block 2 at 200. One
// byte is kept per value, so the last one, 299, is stored as 43. A mix-up of blocks therefore
// shows in the data.
Tabella ThreeBlockSet(const std::string& code = "XFER0001") {
    Tabella set(100, Addresses({0x10000, 0x10100, 0x10200}), 3, code);
    for (unsigned b = 0; b < 3; ++b) {
        set.SetBlock(b);
        for (int i = 0; i < 100; ++i)
            set.WriteWord(1, i, static_cast<std::uint32_t>(b * 100 + i), false);
    }
    // Leaves the set on block 0, so that a test starts from a known current block.
    set.SetBlock(0);
    return set;
}

// (address, count) of every frame of this letter the ECU received.
std::vector<std::pair<std::uint32_t, int>> Chunks(ConsoleEcu& ecu, char letter) {
    // In a frame's text, character 1 is the letter, the next eight are the address and the two
    // after that the count, both hexadecimal: "00010028" and "14" would give 0x10028 and 20.
    std::vector<std::pair<std::uint32_t, int>> chunks;
    for (const auto& f : ecu.Frames())
        if (f.text[1] == letter)
            chunks.emplace_back(std::stoul(f.text.substr(2, 8), nullptr, 16),
                                std::stoi(f.text.substr(10, 2), nullptr, 16));
    return chunks;
}

// A block of 100 bytes goes as 40, 40 and 20. The offsets 0x28 and 0x50 are 40 and 80, and a chunk
// never runs on into the next block.
const std::vector<std::pair<std::uint32_t, int>> kChunks = {
    {0x10000, 40}, {0x10028, 40}, {0x10050, 20}, {0x10100, 40}, {0x10128, 40},
    {0x10150, 20}, {0x10200, 40}, {0x10228, 40}, {0x10250, 20}};

// The maximum is the size of one block, and the position starts again at 0 for each block. A
// position is where a chunk begins, so 100 itself is never reported.
std::vector<std::string> ExpectedProgress(const std::string& direction) {
    std::vector<std::string> events = {"open " + direction + " max 100"};
    for (int b = 1; b <= 3; ++b) {
        events.push_back(direction + " : Block " + std::to_string(b) + " / 3");
        for (const char* p : {"at 0", "at 40", "at 80"})
            events.push_back(p);
    }
    events.push_back("close");
    return events;
}

// Stands in for the yes/no dialog: records each question and gives the preset answer, which is
// "No" unless a test changes it.
struct Questions {
    std::vector<std::string> asked;
    bool answer = false;
    YesNoQuestion Ask() {
        // The callable keeps a pointer to this object, so the object must outlive the transfer.
        // The answer is read at the time of the question.
        return [this](const std::string& text, const std::string& title) {
            asked.push_back(text + " | " + title);
            return answer;
        };
    }
};

TEST(WriteToEcu, SendsEveryBlockInChunksAndAsksAboutThePassword) {
    EcuSimLine line(kThreeBlocks);
    Tabella set = ThreeBlockSet();
    RecordingProgress progress;
    Questions questions;
    int prompts = 0;
    // Counts its calls, so the test can tell a prompt that was never shown from one whose result
    // was ignored.
    const PasswordPrompt prompt = [&]() -> std::optional<std::string> {
        ++prompts;
        return kPassword;
    };
    ASSERT_TRUE(set.WriteToEcu(line.Settings(), progress, questions.Ask(), prompt));
    EXPECT_EQ(Chunks(line.Ecu(), 'W'), kChunks);
    EXPECT_EQ(progress.events, ExpectedProgress("Computer -> ECU"));
    for (unsigned b = 0; b < 3; ++b)
        EXPECT_EQ(line.Ecu().ReadMemory(set.BlockAddress(b), 100), set.BlockImage(b)) << b;
    // "No": no password is asked for or sent.
    EXPECT_EQ(questions.asked, (std::vector<std::string>{"Password ? | Password..."}));
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(line.Ecu().FrameCount('G'), 0);
    // Two frames besides the nine chunks, so eleven in all: no chunk was repeated.
    EXPECT_EQ(line.Ecu().Frames().size(), 2u + kChunks.size());
}

TEST(WriteToEcu, WritesTheTypedPasswordAfterYes) {
    EcuSimLine line(kThreeBlocks);
    Tabella set = ThreeBlockSet();
    RecordingProgress progress;
    Questions questions;
    questions.answer = true;
    // The typed password differs from the ECU's current one, so finding it in memory afterwards
    // proves that it was written. Its eight hex digits become four bytes.
    ASSERT_TRUE(set.WriteToEcu(line.Settings(), progress, questions.Ask(),
                               [] { return std::optional<std::string>("0A0B0C0D"); }));
    EXPECT_EQ(line.Ecu().ReadMemory(0x0002FFF0, 4),
              (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
}

TEST(WriteToEcu, APasswordAskedForAndNotGivenIsNoSuccess) {
    EcuSimLine line(kThreeBlocks);
    Tabella set = ThreeBlockSet();
    RecordingProgress progress;
    Questions questions;
    questions.answer = true;
    // An empty optional means the prompt was left without a password. The transfer then reports
    // failure, and the ECU keeps its old password bytes.
    EXPECT_FALSE(set.WriteToEcu(line.Settings(), progress, questions.Ask(),
                                [] { return std::optional<std::string>(); }));
    EXPECT_EQ(line.Ecu().FrameCount('G'), 0);
    EXPECT_EQ(line.Ecu().ReadMemory(0x0002FFF0, 4),
              (std::vector<std::uint8_t>{0x1A, 0x2B, 0x3C, 0x4D}));
}

TEST(WriteToEcu, AnEcuOfAnotherCalibrationCodeGetsNothing) {
    EcuSimLine line(kThreeBlocks);
    Tabella set = ThreeBlockSet("XFER0002");
    RecordingProgress progress;
    Questions questions;
    // The code is compared before the progress window opens, so no event, question or data frame
    // follows. The prompt is left empty because it must not be needed.
    EXPECT_FALSE(set.WriteToEcu(line.Settings(), progress, questions.Ask(), {}));
    EXPECT_TRUE(progress.events.empty());
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(line.Ecu().FrameCount('D'), 1);
    EXPECT_EQ(line.Ecu().FrameCount('W'), 0);
}

TEST(WriteToEcu, ARefusedChunkEndsTheTransferWithoutThePasswordQuestion) {
    std::vector<std::string> flags = kThreeBlocks;
    // Makes the simulator refuse frames with the letter W, the data chunks.
    flags.insert(flags.end(), {"--nak-for", "W"});
    EcuSimLine line(flags);
    Tabella set = ThreeBlockSet();
    RecordingProgress progress;
    Questions questions;
    EXPECT_FALSE(set.WriteToEcu(line.Settings(), progress, questions.Ask(), {}));
    // The position is announced before its chunk is sent, hence "at 0" for a chunk that failed.
    // The window is still closed.
    EXPECT_EQ(progress.events,
              (std::vector<std::string>{"open Computer -> ECU max 100",
                                        "Computer -> ECU : Block 1 / 3", "at 0", "close"}));
    EXPECT_TRUE(questions.asked.empty());
}

TEST(ReadFromEcu, ReadsEveryBlockInChunksUnlockingTheEcuOnce) {
    EcuSimLine line(kThreeBlocks);
    Tabella set = ThreeBlockSet();
    // A logged change puts an entry in the change log first; otherwise the check for an empty log
    // at the end would prove nothing.
    set.WriteWord(1, 0, 99, true);
    RecordingProgress progress;
    int prompts = 0;
    ASSERT_TRUE(set.ReadFromEcu(line.Settings(), progress, [&]() -> std::optional<std::string> {
        ++prompts;
        return kPassword;
    }));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(progress.events, ExpectedProgress("ECU -> Computer"));
    // The first chunk was asked for twice: before and after the password.
    auto chunks = Chunks(line.Ecu(), 'R');
    // Nine chunks plus the repeated first one make ten frames. The repeat is removed below so that
    // the rest can be compared with the plain list.
    ASSERT_EQ(chunks.size(), kChunks.size() + 1);
    EXPECT_EQ(chunks[0], chunks[1]);
    chunks.erase(chunks.begin());
    EXPECT_EQ(chunks, kChunks);
    for (unsigned b = 0; b < 3; ++b)
        EXPECT_EQ(set.BlockImage(b), line.Ecu().ReadMemory(set.BlockAddress(b), 100)) << b;
    // Guards the comparison above: if the blocks were alike, reading one of them three times would
    // pass too.
    EXPECT_NE(set.BlockImage(0), set.BlockImage(1));
    EXPECT_TRUE(set.ChangeLog().empty());
}

TEST(ReadFromEcu, ALockedEcuWithoutAPasswordFailsAndLeavesTheSet) {
    EcuSimLine line(kThreeBlocks);
    Tabella set = ThreeBlockSet();
    const Tabella before = set;
    RecordingProgress progress;
    EXPECT_FALSE(
        set.ReadFromEcu(line.Settings(), progress, [] { return std::optional<std::string>(); }));
    // The set must keep its old bytes when the ECU stays locked, and the next check shows that the
    // window was closed even so.
    EXPECT_TRUE(set.Equals(before));
    EXPECT_EQ(progress.events.back(), "close");
    EXPECT_EQ(line.Ecu().FrameCount('S'), 0);
}

TEST(Transfers, AChunkSizeOfZeroIsRefusedBeforeAnythingIsSent) {
    EcuSimLine line(kThreeBlocks);
    Tabella set = ThreeBlockSet();
    RecordingProgress progress;
    Questions questions;
    SerialSettings settings = line.Settings();
    // A chunk of zero bytes would never move the transfer forward. Both directions refuse it
    // before opening the progress window or sending a frame.
    settings.blockSize = 0;
    EXPECT_FALSE(set.WriteToEcu(settings, progress, questions.Ask(), {}));
    EXPECT_FALSE(set.ReadFromEcu(settings, progress, {}));
    EXPECT_TRUE(progress.events.empty());
    EXPECT_TRUE(line.Ecu().Frames().empty());
}

TEST(Transfers, AChunkTooLargeForAFrameFailsAtTheFirstChunk) {
    EcuSimLine line(kThreeBlocks);
    // One block of 200 bytes, because a block of 100 would limit the chunk to 100 and the setting
    // of 128 would never be used in full.
    Tabella set(200, Addresses({0x10000}), 1, "XFER0001");
    RecordingProgress progress;
    Questions questions;
    SerialSettings settings = line.Settings();
    settings.blockSize = 128;
    EXPECT_FALSE(set.WriteToEcu(settings, progress, questions.Ask(), {}));
    // No data frame reaches the ECU, yet the window had been opened, so its closing is checked as
    // well.
    EXPECT_EQ(line.Ecu().FrameCount('W'), 0);
    EXPECT_EQ(progress.events.back(), "close");
}

TEST(Transfers, APortThatCannotBeOpenedSendsNothing) {
    Tabella set = ThreeBlockSet();
    RecordingProgress progress;
    Questions questions;
    SerialSettings settings;
    settings.portName = "/dev/no-such-port";
    EXPECT_FALSE(set.WriteToEcu(settings, progress, questions.Ask(), {}));
    EXPECT_FALSE(set.ReadFromEcu(settings, progress, {}));
    // The window is opened after the port, so a port that fails leaves no events.
    EXPECT_TRUE(progress.events.empty());
}

} // namespace
