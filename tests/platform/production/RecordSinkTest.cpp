#include "platform/production/OperationRecord.h"
#include "platform/production/ProductionLog.h"
#include "platform/production/RecordSender.h"
#include "tests/support/TestStation.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace platform;

namespace {

using Kept = RecordOutcome::Kept;

// The two ways a program's records go: the window's sender and the command's log.
struct SinkCase {
    const char* what;
    std::function<std::unique_ptr<RecordSink>(const ProductionSettings&)> make;
    // Whether an outcome is told after Send has returned, in the event loop.
    bool later;
};

void PrintTo(const SinkCase& c, std::ostream* out) {
    *out << c.what;
}

class Sinks : public ::testing::TestWithParam<SinkCase> {
protected:
    void SetUp() override { sink = GetParam().make(station.settings); }
    // Until every record handed over is written and its outcome told.
    void Settle() {
        if (auto* sender = dynamic_cast<RecordSender*>(sink.get()))
            sender->Drain();
        QCoreApplication::sendPostedEvents();
    }
    std::string Send() {
        const ProductionRecord record = BeginRecord(Program::Dravina, Operation::EolWrite, "COM1");
        sink->Send(record);
        return record.uuid;
    }

    TestStation station;
    std::unique_ptr<RecordSink> sink;
};

TEST_P(Sinks, EveryRecordIsKeptOnceAndItsOutcomeHeardInTheThreadThatMadeTheSink) {
    struct Heard {
        std::string uuid;
        std::string station;
        RecordOutcome outcome;
    };
    std::vector<Heard> heard;
    sink->Listen(nullptr, [&](const ProductionRecord& record, const RecordOutcome& outcome) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        heard.push_back({record.uuid, record.station, outcome});
    });

    station.BlockStore();
    const std::string first = Send();
    Settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].uuid, first);
    // The one the listener hears is the one written: the station filled in.
    EXPECT_EQ(heard[0].station, TestStation::kName);
    EXPECT_EQ(heard[0].outcome.kept, Kept::Queued);
    EXPECT_FALSE(heard[0].outcome.reason.empty());
    EXPECT_EQ(heard[0].outcome.waiting, 1);
    EXPECT_EQ(station.QueueLines().size(), 1u);

    station.UnblockStore();
    const std::string second = Send();
    Settle();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].uuid, second);
    EXPECT_EQ(heard[1].outcome.kept, Kept::Stored);
    EXPECT_EQ(heard[1].outcome.sentFromQueue, 1);
    EXPECT_EQ(heard[1].outcome.waiting, 0);
    const auto rows = station.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].uuid, first);
    EXPECT_EQ(rows[1].uuid, second);
    EXPECT_TRUE(station.QueueLines().empty());
}

// A window that listened and is gone by the time an outcome comes is not told of it; the
// others still are.
TEST_P(Sinks, AListenerIsToldOnlyWhileWhatItListensForLives) {
    auto window = std::make_unique<QObject>();
    int toldWindow = 0;
    int toldAlways = 0;
    sink->Listen(window.get(),
                 [&](const ProductionRecord&, const RecordOutcome&) { ++toldWindow; });
    sink->Listen(nullptr, [&](const ProductionRecord&, const RecordOutcome&) { ++toldAlways; });
    Send();
    Settle();
    EXPECT_EQ(toldWindow, 1);
    EXPECT_EQ(toldAlways, 1);

    // Gone between the record's sending and its outcome.
    Send();
    window.reset();
    Settle();
    EXPECT_EQ(toldWindow, GetParam().later ? 1 : 2);
    Send();
    Settle();
    EXPECT_EQ(toldWindow, GetParam().later ? 1 : 2);
    EXPECT_EQ(toldAlways, 3);
    EXPECT_EQ(station.Rows().size(), 3u);
}

std::unique_ptr<RecordSink> MakeLog(const ProductionSettings& settings) {
    return std::make_unique<ProductionLog>(settings);
}

std::unique_ptr<RecordSink> MakeSender(const ProductionSettings& settings) {
    return std::make_unique<RecordSender>(settings);
}

INSTANTIATE_TEST_SUITE_P(Ways, Sinks,
                         ::testing::Values(SinkCase{"log", MakeLog, false},
                                           SinkCase{"sender", MakeSender, true}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
