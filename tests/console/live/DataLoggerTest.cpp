/*
 * Records through the running ECU, worker and report, then checks the files against what the
 * report saw. A test waits for streaming, asks for logging with SetLogging and waits for the stop
 * event before it reads a file. The request takes effect at a frame, so StopRecordingAfter counts
 * frames in the report's callbacks to give a recording an exact length. The averaging test
 * advances averageTicks_ itself and rebuilds the expected means from the event log.
 */
#include "AcquisitionRig.h"

#include <cmath>
#include <cstdlib>

using namespace platform;

namespace {

// The sample device's quantities in frame order.
const std::string kHeader = "Engine speed\tThrottle\tWater temp.\tAir temp.\tBattery voltage\t"
                            "Lambda\tInjection time\tIgnition advance\tManifold pressure\t"
                            "Idle valve\tLambda trim\tRunning time\t\r\n";

// "yyyymmddhhnnss", which orders like the time.
std::string SortKey(const std::string& date, const std::string& time) {
    // The date arrives as ddmmyyyy: 05032024 and 140709 become 20240305140709, so comparing the
    // texts compares the times.
    return date.substr(4, 4) + date.substr(2, 2) + date.substr(0, 2) + time;
}

std::string KeyOfName(const std::string& name) {
    return SortKey(name.substr(5, 8), name.substr(13, 6));
}

std::string StampKey() {
    const LocalStamp s = LocalTimeStamp();
    return SortKey(s.date, s.time);
}

// The closing line end leaves one empty piece after the split, which is dropped. The header stays
// at index 0, so five frames give six lines.
std::vector<std::string> ValueLines(const std::string& path) {
    auto lines = Split(ReadWholeFile(path), "\r\n");
    EXPECT_EQ(lines.back(), "") << path << " does not end with a line end";
    lines.pop_back();
    return lines;
}

double Number(const std::string& text) {
    std::string c = text;
    for (char& ch : c)
        if (ch == ',')
            ch = '.';
    return std::strtod(c.c_str(), nullptr);
}

class DataLogger : public AcquisitionRig {
protected:
    // Clears the logging request, from the window thread, once `frames` frames were recorded:
    // the frame that started the recording, then one for each frame accepted after it.
    void StopRecordingAfter(int frames) {
        // Zero means no recording has started, so frames that arrive before one are not counted.
        // It also resets the count for a second recording.
        recorded_ = 0;
        report_.OnRecordingStarted([this, frames] {
            // The packet still holds the frame that started the recording, so this is the first
            // values line the file must contain.
            firstLine_ = PacketLine();
            recorded_ = 1;
            if (frames == 1)
                worker_->SetLogging(false);
        });
        report_.OnFrame([this, frames](int) {
            if (recorded_ == 0 || recorded_ > frames)
                return;
            // This frame's logger step sees the request cleared and stops.
            if (recorded_ == frames) {
                // With frames = 3 the count is 1 at the start, then 2 and 3 on the next two
                // frames; the frame after those lands here and is not written. Storing frames + 1
                // makes later frames return early.
                worker_->SetLogging(false);
                recorded_ = frames + 1;
            } else {
                ++recorded_;
            }
        });
    }

    // The values line of the packet as it is now, formatted here.
    std::string PacketLine() const {
        // The tab goes between values only, whereas the header also ends with one.
        std::string line;
        for (int i = 0; i < packet_->QuantityCount(); ++i)
            line +=
                (i ? "\t" : "") + Fixed(packet_->QuantityAt(i)->Value(), packet_->DecimalsAt(i));
        return line;
    }

    // The log covers the whole test, so a second recording has to wait for two stops.
    bool RecordingStopped(std::size_t stops) {
        return WaitUntil([&] { return report_.Of("RecordingStopped").size() >= stops; });
    }

    std::atomic<int> recorded_{0};
    std::string firstLine_;
};

TEST_F(DataLogger, OneFrameRecordingNamedAfterTheLocalTime) {
    StartEcu();
    StopRecordingAfter(1);
    StartWorker();
    ASSERT_TRUE(WaitUntil([&] { return report_.Saw("Streaming"); }));
    // Stamps taken before the request and after the stop enclose the moment the name was made.
    const std::string before = StampKey();
    worker_->SetLogging(true);
    ASSERT_TRUE(RecordingStopped(1));
    const std::string after = StampKey();

    const auto tut = LoggerFiles(".tut");
    const auto med = LoggerFiles(".med");
    ASSERT_EQ(tut.size(), 1u);
    ASSERT_EQ(med.size(), 1u);
    ASSERT_EQ(tut[0].size(), std::string("_Data05032024140709.tut").size());
    EXPECT_EQ(tut[0].substr(0, 5), "_Data");
    EXPECT_GE(KeyOfName(tut[0]), before);
    EXPECT_LE(KeyOfName(tut[0]), after);
    EXPECT_EQ(med[0], tut[0].substr(0, tut[0].size() - 4) + ".med");

    const std::string tutPath = DataFolder() + "/" + tut[0];
    const auto recording = report_.Of("Recording");
    ASSERT_EQ(recording.size(), 3u);
    EXPECT_EQ(recording[0], "RecordingStarted " + tutPath);
    EXPECT_EQ(recording[1].rfind("RecordingTick ", 0), 0u);
    EXPECT_EQ(recording[2], "RecordingStopped");

    EXPECT_EQ(ReadWholeFile(tutPath), kHeader + firstLine_ + "\r\n");
    // No later period closed the only one, so the mean file has just its header.
    EXPECT_EQ(ReadWholeFile(DataFolder() + "/" + med[0]), kHeader);
    StopConsole();
    EXPECT_EQ(CurrentFolder(), start_.Path());
}

TEST_F(DataLogger, EachMedLineAveragesOnePeriodOfFrames) {
    // A frame every 20 ms and a period of about 100 ms give roughly five frames a period, above
    // the minimum of three checked below.
    StartEcu({"--frame-interval", "20"});
    StartWorker();
    ASSERT_TRUE(WaitUntil([&] { return report_.Saw("Streaming"); }));
    worker_->SetLogging(true);
    for (int period = 0; period < 12; ++period) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ++averageTicks_;
    }
    worker_->SetLogging(false);
    ASSERT_TRUE(RecordingStopped(1));
    StopConsole();

    const auto tut = LoggerFiles(".tut");
    const auto med = LoggerFiles(".med");
    ASSERT_EQ(tut.size(), 1u);
    ASSERT_EQ(med.size(), 1u);
    const auto tutLines = ValueLines(DataFolder() + "/" + tut[0]);
    const auto medLines = ValueLines(DataFolder() + "/" + med[0]);
    ASSERT_EQ(tutLines[0] + "\r\n", kHeader);
    ASSERT_EQ(medLines[0] + "\r\n", kHeader);

    // The tick reported last before the next frame is the period of a recorded frame; the
    // tick is told only when it moves.
    std::vector<long> tick;
    bool recording = false;
    long last = -1;
    for (const auto& event : report_.Log()) {
        if (event.rfind("RecordingStarted", 0) == 0) {
            recording = true;
            // A frame first gets the previous tick, and a RecordingTick that follows corrects it.
            // From last = -1, a start followed by tick 0 ends as 0; the next frame gets 0, unless
            // tick 1 follows and changes it to 1.
            tick.push_back(last);
        } else if (event == "Frame" && recording) {
            tick.push_back(last);
        } else if (event.rfind("RecordingTick ", 0) == 0) {
            const long now = std::stol(event.substr(14));
            EXPECT_NE(now, last) << "a tick told twice";
            last = now;
            tick.back() = now;
        } else if (event == "RecordingStopped") {
            // The frame whose step stopped the recording is not in the files.
            tick.pop_back();
            recording = false;
        }
    }
    ASSERT_EQ(tick.size() + 1, tutLines.size());
    ASSERT_LT(report_.Of("RecordingTick").size(), tick.size() / 2) << "a tick for every frame";

    const int count = packet_->QuantityCount();
    std::vector<std::vector<double>> frame;
    for (std::size_t k = 1; k < tutLines.size(); ++k) {
        frame.emplace_back();
        for (const auto& field : Split(tutLines[k], "\t"))
            frame.back().push_back(Number(field));
    }

    // A period's first frame only opens it; the mean is over the frames after it.
    std::vector<std::vector<double>> expected;
    std::vector<double> mean = frame[0];
    long mark = tick[0];
    int n = 0;
    int longest = 0;
    for (std::size_t k = 1; k < frame.size(); ++k) {
        if (tick[k] == mark) {
            ++n;
            // For n = 1 the old mean is multiplied by 0, so the opening frame drops out. Values 20
            // and then 40 give 20, then 40 / 2 + 20 * 1 / 2 = 30.
            for (int i = 0; i < count; ++i)
                mean[i] = frame[k][i] / n + mean[i] * (n - 1) / n;
            longest = std::max(longest, n);
        } else {
            // Reached only when the tick changes, so the last period is left out, as in the file.
            // A period with no further frame keeps its opening values.
            expected.push_back(mean);
            mean = frame[k];
            mark = tick[k];
            n = 0;
        }
    }
    ASSERT_GE(expected.size(), 8u);
    ASSERT_GE(longest, 3) << "no period had several frames";
    ASSERT_EQ(medLines.size(), expected.size() + 1);
    for (std::size_t line = 0; line < expected.size(); ++line) {
        const auto fields = Split(medLines[line + 1], "\t");
        ASSERT_EQ(fields.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Both the .tut values and the mean are rounded to the quantity's decimals.
            const double unit = std::pow(10.0, -packet_->DecimalsAt(i));
            // Each of the two roundings can be off by half a unit, together one unit, or 0.1 for
            // one decimal. The extra hundredth of a unit covers floating-point error.
            EXPECT_NEAR(Number(fields[i]), expected[line][i], 1.01 * unit)
                << ".med line " << line + 1 << ", " << packet_->QuantityAt(i)->Name();
            const auto comma = fields[i].find(',');
            EXPECT_EQ(comma == std::string::npos ? 0 : fields[i].size() - comma - 1,
                      static_cast<std::size_t>(packet_->DecimalsAt(i)));
        }
    }
}

TEST_F(DataLogger, SecondRecordingMakesANewPairAndLeavesTheFirst) {
    StartEcu();
    StartWorker();
    ASSERT_TRUE(WaitUntil([&] { return report_.Saw("Streaming"); }));

    StopRecordingAfter(5);
    worker_->SetLogging(true);
    ASSERT_TRUE(RecordingStopped(1));
    const auto firstTut = LoggerFiles(".tut");
    ASSERT_EQ(firstTut.size(), 1u);
    const std::string tutBytes = ReadWholeFile(DataFolder() + "/" + firstTut[0]);
    const std::string medName = firstTut[0].substr(0, firstTut[0].size() - 4) + ".med";
    const std::string medBytes = ReadWholeFile(DataFolder() + "/" + medName);
    EXPECT_EQ(ValueLines(DataFolder() + "/" + firstTut[0]).size(), 6u);

    // Names have one-second resolution.
    ASSERT_TRUE(WaitUntil([&] { return StampKey() != KeyOfName(firstTut[0]); }));
    // The callbacks are replaced before logging is requested; otherwise the earlier ones would let
    // this recording run to five frames.
    StopRecordingAfter(3);
    worker_->SetLogging(true);
    ASSERT_TRUE(RecordingStopped(2));
    StopConsole();

    const auto tut = LoggerFiles(".tut");
    const auto med = LoggerFiles(".med");
    ASSERT_EQ(tut.size(), 2u);
    ASSERT_EQ(med.size(), 2u);
    EXPECT_EQ(tut[0], firstTut[0]);
    EXPECT_EQ(ReadWholeFile(DataFolder() + "/" + tut[0]), tutBytes);
    EXPECT_EQ(ReadWholeFile(DataFolder() + "/" + med[0]), medBytes);
    const auto second = ValueLines(DataFolder() + "/" + tut[1]);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0] + "\r\n", kHeader);
}

} // namespace
