#include "console/calibration/CalibrationWorkflow.h"
#include "console/calibration/DeviceFileNames.h"
#include "console/calibration/Tabella.h"
#include "console/messages/MessageList.h"
#include "tests/console/link/EcuSimLine.h"
#include "tests/support/MapFileBytes.h"
#include "tests/support/TempFolder.h"

#include "CalibrationTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

namespace {

using Kind = CalibrationNotice::Kind;
using Blocks = std::vector<std::vector<std::uint8_t>>;

const std::string kDescriptor = "GEN_CAL00001$01.DGN";
const std::string kPassword = "1A2B3C4D";
// Where the stand-in ECU keeps its two calibration blocks of 256 bytes.
constexpr std::uint32_t kBlock0 = 0x10000;
constexpr std::uint32_t kBlock1 = 0x10100;
constexpr unsigned kBlockSize = 256;

CalibrationNotice Box(int text, int caption, Kind kind) {
    return {"#" + std::to_string(text), "#" + std::to_string(caption), kind};
}

// The sample descriptor's set, every byte 0xEE, so that what a step left in it shows.
Tabella MarkedSet() {
    Tabella set(kBlockSize, Addresses({kBlock0, kBlock1}), 2, "CAL00001");
    for (unsigned b = 0; b < 2; ++b) {
        set.SetBlock(b);
        for (unsigned i = 0; i < kBlockSize; ++i)
            set.WriteWord(1, static_cast<int>(i), 0xEE, false);
    }
    set.SetBlock(0);
    return set;
}

Blocks SetBlocks(const Tabella& set) {
    return {set.BlockImage(0), set.BlockImage(1)};
}

const std::vector<std::uint8_t> kMarked(kBlockSize, 0xEE);

class CalibrationWorkflowTest : public ::testing::Test {
protected:
    Blocks EcuBlocks(EcuSimLine& line) {
        return {line.Ecu().ReadMemory(kBlock0, kBlockSize),
                line.Ecu().ReadMemory(kBlock1, kBlockSize)};
    }

    TempFolder folder;
    const MessageList messages = NumberedMessages();
};

// ---- opening a map file

struct OpenCase {
    const char* name;
    // The file's bytes, from what the ECU holds; none: no file at all.
    std::function<std::optional<std::string>(Blocks)> file;
    // Whether the user gives the ECU's password when it asks.
    bool password;
    MapOpening::Result result;
    CalibrationNotice notice;
    // What the set holds afterwards, from what the ECU holds.
    std::function<Blocks(Blocks)> left;
    // Whether the ECU was asked for its calibration.
    bool read;
};

TEST_F(CalibrationWorkflowTest, AMapFileBecomesCurrentOnlyWhenTheEcuHoldsTheSame) {
    using R = MapOpening::Result;
    const auto untouched = [](Blocks) { return Blocks{kMarked, kMarked}; };
    const auto asInTheFile = [](Blocks ecu) {
        ecu[1][200] ^= 0xFF;
        return ecu;
    };
    const std::vector<OpenCase> cases = {
        {"no file there", [](Blocks) { return std::nullopt; }, true, R::NotAMapFile,
         Box(79, 80, Kind::Error), untouched, false},
        {"another tag",
         [](Blocks ecu) {
             std::string bytes = MapFileBytes(ecu);
             bytes.replace(0, 9, "ZIRIZI_2_");
             return bytes;
         },
         true, R::NotAMapFile, Box(79, 80, Kind::Error), untouched, false},
        {"another calibration code",
         [](Blocks ecu) { return MapFileBytes(ecu, "CAL00002"); },
         true,
         R::OtherCalibrationCode,
         {"#81: CAL00002 ; #82 :CAL00001#83", "#80", Kind::Error},
         untouched,
         false},
        {"a short code",
         [](Blocks ecu) { return MapFileBytes(ecu, "CAL"); },
         true,
         R::OtherCalibrationCode,
         {"#81: CAL ; #82 :CAL00001#83", "#80", Kind::Error},
         untouched,
         false},
        {"more blocks than the set's",
         [](Blocks ecu) {
             ecu.push_back(ecu[0]);
             return MapFileBytes(ecu);
         },
         true, R::NotLoaded, Box(79, 80, Kind::Error),
         // The current block was cleared before the file was read.
         [](Blocks) {
             return Blocks{std::vector<std::uint8_t>(kBlockSize), kMarked};
         },
         false},
        {"the ECU stays locked", [](Blocks ecu) { return MapFileBytes(ecu); }, false, R::EcuNotRead,
         Box(89, 88, Kind::Error), [](Blocks ecu) { return ecu; }, true},
        {"one byte differs", [&](Blocks ecu) { return MapFileBytes(asInTheFile(ecu)); }, true,
         R::DiffersFromEcu, Box(90, 88, Kind::Warning), asInTheFile, true},
        {"the same as the ECU", [](Blocks ecu) { return MapFileBytes(ecu); }, true, R::SameAsEcu,
         Box(91, 88, Kind::Information), [](Blocks ecu) { return ecu; }, true},
    };
    for (const auto& c : cases) {
        EcuSimLine line;
        const Blocks ecu = EcuBlocks(line);
        const std::string path = folder / "map.mpp";
        std::filesystem::remove(path);
        if (const auto bytes = c.file(ecu))
            WriteWholeFile(path, *bytes);
        Tabella set = MarkedSet();
        RecordingProgress progress;
        int prompts = 0;
        const PasswordPrompt prompt = [&]() -> std::optional<std::string> {
            ++prompts;
            return c.password ? std::optional<std::string>(kPassword) : std::nullopt;
        };

        const MapOpening opening = CalibrationWorkflow(messages, line.Settings())
                                       .OpenMap(set, kDescriptor, path, progress, prompt);
        EXPECT_EQ(opening.result, c.result) << c.name;
        EXPECT_EQ(opening.notice, c.notice) << c.name << ": " << opening.notice.text;
        EXPECT_EQ(opening.Current(), c.result == R::SameAsEcu) << c.name;
        EXPECT_EQ(SetBlocks(set), c.left(ecu)) << c.name;
        EXPECT_EQ(line.Ecu().FrameCount('R') > 0, c.read) << c.name;
        EXPECT_EQ(prompts, c.read ? 1 : 0) << c.name;
        EXPECT_EQ(progress.events.empty(), !c.read) << c.name;
        // The ECU is only read.
        EXPECT_EQ(line.Ecu().FrameCount('W'), 0) << c.name;
        EXPECT_EQ(EcuBlocks(line), ecu) << c.name;
    }
}

TEST_F(CalibrationWorkflowTest, AMapIsComparedWithEveryBlockTheEcuHolds) {
    EcuSimLine line;
    const Blocks ecu = EcuBlocks(line);
    WriteWholeFile(folder / "map.mpp", MapFileBytes(ecu));
    Tabella set = MarkedSet();
    RecordingProgress progress;
    const MapOpening opening =
        CalibrationWorkflow(messages, line.Settings())
            .OpenMap(set, kDescriptor, folder / "map.mpp", progress, [] { return kPassword; });
    ASSERT_TRUE(opening.Current());
    std::vector<std::string> expected = {"open ECU -> Computer max 256"};
    for (const char* block : {"1", "2"}) {
        expected.push_back(std::string("ECU -> Computer : Block ") + block + " / 2");
        for (unsigned p = 0; p < kBlockSize; p += 40)
            expected.push_back("at " + std::to_string(p));
    }
    expected.push_back("close");
    EXPECT_EQ(progress.events, expected);
    EXPECT_TRUE(set.ChangeLog().empty());
}

TEST_F(CalibrationWorkflowTest, ADescriptorNameOfNoDescriptorRaisesBeforeTheSetChanges) {
    EcuSimLine line;
    WriteWholeFile(folder / "map.mpp", MapFileBytes(EcuBlocks(line)));
    Tabella set = MarkedSet();
    RecordingProgress progress;
    EXPECT_THROW(CalibrationWorkflow(messages, line.Settings())
                     .OpenMap(set, "calibration.txt", folder / "map.mpp", progress, {}),
                 EZirIzi);
    EXPECT_EQ(SetBlocks(set), (Blocks{kMarked, kMarked}));
    EXPECT_TRUE(line.Ecu().Frames().empty());
}

// ---- saving the set

struct SaveCase {
    const char* name;
    std::function<MapSaving(const CalibrationWorkflow&, Tabella*)> save;
    bool withSet;
    // The file named in the outcome, in the folder; empty for none.
    std::string path;
    bool saved;
    std::optional<CalibrationNotice> notice;
};

TEST_F(CalibrationWorkflowTest, ASaveWritesTheWholeSetAndTellsHowItWent) {
    std::filesystem::create_directory(folder / "v1.2");
    std::filesystem::create_directory(folder / "taken.mpp");
    WriteWholeFile(folder / "taken.mpp/inside", "kept");
    const std::string dir = folder.Path() + "/";
    const std::vector<SaveCase> cases = {
        {"the current map file", [&](auto& w, auto* s) { return w.SaveMap(s, dir + "current"); },
         true, "current", true, Box(100, 98, Kind::Information)},
        {"no current map file", [](auto& w, auto* s) { return w.SaveMap(s, ""); }, true, "", false,
         Box(99, 98, Kind::Error)},
        {"no set", [&](auto& w, auto* s) { return w.SaveMap(s, dir + "none.mpp"); }, false,
         "none.mpp", false, Box(99, 98, Kind::Error)},
        {"a folder in the way", [&](auto& w, auto* s) { return w.SaveMap(s, dir + "taken.mpp"); },
         true, "taken.mpp", false, Box(99, 98, Kind::Error)},
        {"a name without extension", [&](auto& w, auto* s) { return w.SaveMapAs(s, dir + "copy"); },
         true, "copy.mpp", true, Box(100, 98, Kind::Information)},
        {"a name with one", [&](auto& w, auto* s) { return w.SaveMapAs(s, dir + "copy.MAP"); },
         true, "copy.MAP", true, Box(100, 98, Kind::Information)},
        {"a dot in the folder only",
         [&](auto& w, auto* s) { return w.SaveMapAs(s, dir + "v1.2/copy"); }, true, "v1.2/copy.mpp",
         true, Box(100, 98, Kind::Information)},
        {"the calibrated set", [&](auto& w, auto* s) { return w.SaveThrottleMap(s, dir + "tps"); },
         true, "tps.mpp", true, std::nullopt},
        {"the calibrated set in the way",
         [&](auto& w, auto* s) { return w.SaveThrottleMap(s, dir + "taken.mpp"); }, true,
         "taken.mpp", false, Box(96, 106, Kind::Error)},
        {"no calibrated set", [&](auto& w, auto* s) { return w.SaveThrottleMap(s, dir + "none"); },
         false, "none.mpp", false, Box(96, 106, Kind::Error)},
    };
    const CalibrationWorkflow workflow(messages, SerialSettings());
    for (const auto& c : cases) {
        Tabella set = MarkedSet();
        set.SetBlock(1);
        set.WriteWord(2, 10, 0x1234, true);
        const std::set<std::string> before = folder.Entries();

        const MapSaving saving = c.save(workflow, c.withSet ? &set : nullptr);
        EXPECT_EQ(saving.saved, c.saved) << c.name;
        EXPECT_EQ(saving.path, c.path.empty() ? "" : dir + c.path) << c.name;
        EXPECT_EQ(saving.notice, c.notice) << c.name;
        if (c.saved) {
            Blocks blocks = {kMarked, kMarked};
            blocks[1][10] = 0x12;
            blocks[1][11] = 0x34;
            EXPECT_EQ(ReadWholeFile(saving.path), MapFileBytes(blocks)) << c.name;
            EXPECT_TRUE(set.ChangeLog().empty()) << c.name;
        } else {
            // Nothing new in the folder, the folder in the way as it was.
            EXPECT_EQ(folder.Entries(), before) << c.name;
            EXPECT_EQ(ReadWholeFile(folder / "taken.mpp/inside"), "kept") << c.name;
            EXPECT_EQ(set.ChangeLog().size(), 1u) << c.name;
        }
    }
}

// ---- the throttle calibration's write

struct ThrottleCase {
    const char* name;
    std::vector<std::string> ecuFlags;
    bool writeAfterOk;
    ThrottleWriting::Result result;
    std::optional<CalibrationNotice> notice;
    // Write frames the ECU received: none leaves it as it was.
    int writes;
};

TEST_F(CalibrationWorkflowTest, TheThrottleCalibrationIsWrittenWhenTheDeviceFileAsks) {
    using R = ThrottleWriting::Result;
    // Two blocks of 256 bytes in chunks of 40.
    constexpr int kAllChunks = 2 * 7;
    const std::vector<ThrottleCase> cases = {
        {"the device file asks for no write", {}, false, R::Skipped, std::nullopt, 0},
        {"the ECU takes the set", {}, true, R::Written, std::nullopt, kAllChunks},
        {"an ECU of another calibration code",
         {"--codes", "CAL00002,DEMO0001,VER00001"},
         true,
         R::Failed,
         Box(105, 106, Kind::Error),
         0},
        // Five tries of the first chunk, and no more.
        {"the ECU refuses a chunk",
         {"--nak-for", "W"},
         true,
         R::Failed,
         Box(105, 106, Kind::Error),
         5},
    };
    for (const auto& c : cases) {
        EcuSimLine line(c.ecuFlags);
        const Blocks ecu = EcuBlocks(line);
        Tabella set = MarkedSet();
        set.SetBlock(1);
        RecordingProgress progress;
        std::vector<std::string> asked;
        const YesNoQuestion question = [&](const std::string& text, const std::string& title) {
            asked.push_back(text + " | " + title);
            return false;
        };

        const ThrottleWriting writing =
            CalibrationWorkflow(messages, line.Settings())
                .WriteThrottle(set, c.writeAfterOk, progress, question, {});
        EXPECT_EQ(writing.result, c.result) << c.name;
        EXPECT_EQ(writing.notice, c.notice) << c.name;
        EXPECT_EQ(writing.OffersSave(), c.result != R::Failed) << c.name;
        EXPECT_EQ(line.Ecu().FrameCount('W'), c.writes) << c.name;
        if (c.result == R::Written) {
            EXPECT_EQ(EcuBlocks(line), (Blocks{kMarked, kMarked})) << c.name;
        } else if (c.writes == 0) {
            EXPECT_EQ(EcuBlocks(line), ecu) << c.name;
        }
        // The password question comes only after a whole write; answered No, none is sent.
        EXPECT_EQ(asked, c.result == R::Written
                             ? std::vector<std::string>{"Password ? | Password..."}
                             : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(line.Ecu().FrameCount('G'), 0) << c.name;
        if (!c.writeAfterOk) {
            EXPECT_TRUE(line.Ecu().Frames().empty()) << c.name;
            EXPECT_TRUE(progress.events.empty()) << c.name;
        }
        // The block the dialog chose stays current.
        EXPECT_EQ(set.GetBlock(), 1u) << c.name;
    }
    EXPECT_EQ(CalibrationWorkflow(messages, SerialSettings()).ThrottleSaveQuestion(),
              Box(107, 106, Kind::Information));
}

} // namespace
