// The console's calibration between its starts: the start's calibration step on real descriptor
// files, and the current map file against the stand-in ECU on a pseudo-terminal.
#include "console/calibration/CalibrationSession.h"

#include "console/calibration/CalibrationDevice.h"
#include "console/calibration/Tabella.h"
#include "console/config/Appcfg.h"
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
#include <string>
#include <vector>

using namespace console;
using namespace platform;

namespace {

using Kind = CalibrationNotice::Kind;

const std::string kSample = std::string(DRAVINA_DATA_DIR) + "/GEN_CAL00001$01.DGN";

struct StepRow {
    const char* name;
    bool enabled;
    // The descriptor's path in the folder, made from the sample by `make`.
    std::string file;
    std::function<void(const std::string& path)> make;
    bool start;
    std::optional<bool> multiMap;
    std::optional<CalibrationNotice> notice;
    bool set;
    bool enabledAfter;
};

class CalibrationSessionTest : public ::testing::Test {
protected:
    TempFolder folder;
    const MessageList messages = NumberedMessages();
};

TEST_F(CalibrationSessionTest, TheStartsStepBuildsANewSetOnlyWithCalibrationOn) {
    const auto copy = [](const std::string& path) { std::filesystem::copy_file(kSample, path); };
    const auto tooSmall = [](const std::string& path) {
        std::string text = ReadWholeFile(kSample);
        text.replace(text.find("<SIZE><![CDATA[256]]>"), 21, "<SIZE><![CDATA[16]]>");
        WriteWholeFile(path, text);
    };
    const StepRow rows[] = {
        {"off", false, "GEN_CAL00001$01.DGN", copy, true, std::nullopt, std::nullopt, false, false},
        {"on", true, "GEN_CAL00001$01.DGN", copy, true, true, std::nullopt, true, true},
        {"a name that names no descriptor", true, "GEN_$01.DGN", copy, false, std::nullopt,
         CalibrationNotice{"#69", "#70", Kind::Error}, false, true},
        {"items beyond the block", true, "GEN_CAL00001$01.DGN", tooSmall, true, true,
         CalibrationNotice{"#69: LoadDevice().", "#70", Kind::Error}, true, false},
    };
    for (const StepRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = folder / row.file;
        std::filesystem::remove(path);
        row.make(path);
        const SerialSettings serial;
        CalibrationSession calibration(messages, serial);
        // A set of an earlier start, which goes in every case.
        calibration.SetEnabled(true);
        ASSERT_TRUE(calibration.Start(kSample).start);
        ASSERT_NE(calibration.Set(), nullptr);
        calibration.SetEnabled(row.enabled);

        const CalibrationStep step = calibration.Start(path);

        EXPECT_EQ(step.start, row.start);
        EXPECT_EQ(step.multiMap, row.multiMap);
        EXPECT_EQ(step.notice, row.notice);
        EXPECT_EQ(calibration.Enabled(), row.enabledAfter);
        ASSERT_EQ(calibration.Set() != nullptr, row.set);
        EXPECT_EQ(calibration.Device() != nullptr, row.set);
        if (row.set) {
            EXPECT_EQ(calibration.Set()->Code(), "CAL00001");
            EXPECT_EQ(calibration.Set()->BlockAddress(1), 0x10100u);
        }
        EXPECT_EQ(calibration.CanOpenMap(), row.set && row.enabledAfter);
    }
}

TEST_F(CalibrationSessionTest, ADescriptorThatRaisesLeavesNoSet) {
    const SerialSettings serial;
    CalibrationSession calibration(messages, serial);
    calibration.SetEnabled(true);
    ASSERT_TRUE(calibration.Start(kSample).start);
    std::string text = ReadWholeFile(kSample);
    text.replace(text.find("<!DOCTYPE"), 9, "<!DOCTYPX");
    const std::string broken = folder / "GEN_CAL00001$01.DGN";
    WriteWholeFile(broken, text);

    EXPECT_THROW(calibration.Start(broken), EAppCfg);
    EXPECT_EQ(calibration.Set(), nullptr);
    EXPECT_EQ(calibration.Device(), nullptr);
    EXPECT_FALSE(calibration.CanOpenMap());
}

TEST_F(CalibrationSessionTest, AMapTheEcuHoldsBecomesCurrentAndIsOfferedForSavingAtTheEnd) {
    EcuSimLine line;
    const SerialSettings serial = line.Settings();
    CalibrationSession calibration(messages, serial);
    calibration.SetEnabled(true);
    ASSERT_TRUE(calibration.Start(kSample).start);
    ASSERT_TRUE(calibration.CanOpenMap());
    EXPECT_EQ(calibration.SaveMapQuestion(), std::nullopt);
    std::vector<std::vector<std::uint8_t>> ecu = {line.Ecu().ReadMemory(0x10000, 256),
                                                  line.Ecu().ReadMemory(0x10100, 256)};
    const PasswordPrompt password = [] { return std::optional<std::string>("1A2B3C4D"); };
    RecordingProgress progress;

    const std::string same = folder / "same.mpp";
    WriteWholeFile(same, MapFileBytes(ecu));
    const MapOpening opened = calibration.OpenMap("GEN_CAL00001$01.DGN", same, progress, password);
    ASSERT_TRUE(opened.Current()) << opened.notice.text;
    EXPECT_EQ(calibration.MapFile(), same);
    EXPECT_EQ(calibration.SaveMapQuestion(),
              (CalibrationNotice{"#73" + same + " ?", "#72", Kind::Information}));

    // A map that is not the ECU's leaves the current one as it was.
    ecu[1][7] ^= 0xFF;
    const std::string other = folder / "other.mpp";
    WriteWholeFile(other, MapFileBytes(ecu));
    EXPECT_FALSE(calibration.OpenMap("GEN_CAL00001$01.DGN", other, progress, password).Current());
    EXPECT_EQ(calibration.MapFile(), same);

    // The set, which holds what the last file read, goes into the current map file.
    std::filesystem::remove(same);
    EXPECT_TRUE(calibration.SaveMap().saved);
    EXPECT_EQ(ReadWholeFile(same), MapFileBytes(ecu));
}

} // namespace
