// The console's acquisition worker and its data logger against the stand-in ECU, one row per
// fault of the line: the error it reports, its end and the released port afterwards, a
// bounded run, and whole lines in the recording and an untouched settings file.
#include "tests/console/live/AcquisitionRig.h"
#include "tests/e2e/FaultRow.h"

#include "console/shell/ConsoleSettings.h"

using namespace console;
using namespace platform;

namespace {

struct AcquisitionRow {
    const char* name;
    std::vector<std::string> flags;
    // A recording runs from the first accepted frame.
    bool record;
    // The owner asks for the stop once this many frames were recorded; 0: the run ends itself.
    int stopAfter;
    // The one box the run ends with; empty: it ends without one.
    std::string box;
    // The stand-in hangs the line up, so the device cannot be opened again.
    bool lineGone = false;
    // At least this many frames were rejected for their checksum.
    int badFrames = 0;
};

std::ostream& operator<<(std::ostream& out, const AcquisitionRow& row) {
    return out << row.name;
}

class AcquisitionFaults : public AcquisitionRig,
                          public ::testing::WithParamInterface<AcquisitionRow> {
protected:
    // The frame that started the recording and every frame accepted after it.
    int RecordedFrames() const {
        int n = 0;
        for (const auto& event : report_.Log())
            if (event.rfind("RecordingStarted", 0) == 0 || (n > 0 && event == "Frame"))
                ++n;
        return n;
    }

    void ExpectWholeRecording() {
        const auto tut = LoggerFiles(".tut");
        const auto med = LoggerFiles(".med");
        ASSERT_EQ(tut.size(), 1u);
        ASSERT_EQ(med.size(), 1u);
        const int fields = packet_->QuantityCount();
        for (const auto& name : {tut[0], med[0]}) {
            const auto lines = WholeLines(ReadWholeFile(DataFolder() + "/" + name), name);
            ASSERT_FALSE(lines.empty()) << name << " has no header";
            // The header ends in a tab after the last name.
            EXPECT_EQ(TabFields(lines[0]), fields + 1) << name;
            for (std::size_t k = 1; k < lines.size(); ++k) {
                EXPECT_EQ(TabFields(lines[k]), fields) << name << " line " << k;
                EXPECT_EQ(lines[k].find("\t\t"), std::string::npos) << name << " line " << k;
            }
            if (name == tut[0]) {
                EXPECT_GE(lines.size(), 2u) << "no frame was recorded";
            }
        }
    }

    std::unique_ptr<Ticker> averageTicker_;
};

TEST_P(AcquisitionFaults, EndsAsItShouldWithTheLinkClosedAndTheFilesWhole) {
    const AcquisitionRow& row = GetParam();
    Watchdog watchdog(row.name, std::chrono::seconds(25));

    const std::string settingsPath = ConsoleSettings::PathIn(start_.Path());
    ConsoleSettings::CreateDefaultSettings(settingsPath);
    const std::string settingsBefore = ReadWholeFile(settingsPath);
    ASSERT_FALSE(settingsBefore.empty());

    StartEcu(row.flags);
    MakeWorker();
    // The console run's averaging clock, so that the .med file gets lines too.
    averageTicker_ = std::make_unique<Ticker>(averageTicks_);
    worker_->SetLogging(row.record);
    worker_->Start();

    if (row.stopAfter > 0) {
        ASSERT_TRUE(
            WaitUntil([&] { return RecordedFrames() >= row.stopAfter || worker_->IsFinished(); },
                      std::chrono::seconds(15)));
        worker_->RequestStop();
    }
    ASSERT_TRUE(WaitUntil([&] { return worker_->IsFinished(); }, std::chrono::seconds(20)))
        << "the run did not end";
    const auto errors = report_.Errors();
    if (row.box.empty()) {
        EXPECT_TRUE(errors.empty()) << errors.front().message;
        EXPECT_FALSE(endedByError_);
        EXPECT_GE(RecordedFrames(), row.stopAfter);
    } else {
        ASSERT_TRUE(WaitUntil([&] { return endedByError_.load(); }));
        ASSERT_EQ(errors.size(), 1u);
        // The box the window makes of it with the numbered messages.
        EXPECT_EQ("M" + std::to_string(errors[0].message) + errors[0].detail, row.box);
    }
    EXPECT_GE(worker_->ChecksumErrors(), row.badFrames);
    ExpectBlankValues();
    worker_.reset();
    ExpectStopped();
    EXPECT_EQ(CurrentFolder(), start_.Path());

    EXPECT_EQ(OpenCount(sim_->SlavePath()), 0) << "the worker's port is still open";
    if (!row.lineGone) {
        ComPort again(Settings());
        EXPECT_EQ(again.Status(), 0) << "the worker still holds the port";
    }

    if (row.record)
        ExpectWholeRecording();
    else
        EXPECT_TRUE(LoggerFiles(".tut").empty() && LoggerFiles(".med").empty());

    EXPECT_EQ(ReadWholeFile(settingsPath), settingsBefore);
    AppCfg settings;
    EXPECT_NO_THROW(settings.Load(settingsPath));
    EXPECT_FALSE(FileExists(DataFolder() + "/" + ConsoleSettings::kFileName));

    EXPECT_LT(watchdog.Elapsed(), watchdog.Limit());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AcquisitionFaults,
    ::testing::Values(
        // Replies 1 and 3 are good: the check, the code on its second try, then a bad start.
        AcquisitionRow{"BadChecksumEvery2ndReply", {"--bad-checksum-every", "2"}, false, 0, "M40"},
        // Only the stop's first check is hit; it is asked again.
        AcquisitionRow{"BadChecksumEvery5thReply", {"--bad-checksum-every", "5"}, true, 20, ""},
        AcquisitionRow{"BadChecksumOnCodeReplies", {"--bad-checksum-for", "Q"}, false, 0, "M42"},
        AcquisitionRow{"BadFrameChecksums", {"--bad-frame-every", "3"}, true, 20, "", false, 1},
        AcquisitionRow{"LowerCaseReplies", {"--lower-case"}, false, 0, "M41"},
        // The ECU's code comes out as it came in.
        AcquisitionRow{"LowerCaseDigits", {"--lower-digits"}, false, 0, "M42demo0001"},
        AcquisitionRow{"ByteDrops", {"--drop-every", "3"}, false, 0, "M40"},
        AcquisitionRow{"StallMidStream", {"--stall-after", "30"}, true, 0, "M41"},
        AcquisitionRow{"LineClosedMidStream", {"--close-after", "30"}, true, 0, "M41", true},
        AcquisitionRow{"WrongConsoleCode", {"--wrong-code-at", "1"}, false, 0, "M42DEMO0000"},
        AcquisitionRow{"NoAnswerToCheck", {"--no-answer", "?"}, false, 0, "M40"},
        AcquisitionRow{"NoAnswerToStart", {"--no-answer", "T"}, false, 0, "M41"},
        AcquisitionRow{"CheckRefused", {"--nak-for", "?"}, false, 0, "M41"},
        AcquisitionRow{"StartRefused", {"--nak-for", "T"}, false, 0, "M44"},
        // The stream goes on but the stop is never acknowledged.
        AcquisitionRow{"MuteAfterStart", {"--mute-after", "3"}, true, 20, "M41"},
        AcquisitionRow{"StrayByteBeforeFirstReply", {"--stale-byte", "1"}, true, 20, ""},
        AcquisitionRow{"StrayByteBeforeStartReply", {"--stale-byte", "3"}, false, 0, "M40"},
        AcquisitionRow{"NoiseBeforeFrames", {"--frame-noise-every", "2"}, true, 20, ""}),
    RowName<AcquisitionRow>);

} // namespace
