#include "platform/production/OperationRecord.h"
#include "platform/production/ProductionLog.h"
#include "platform/serial/PortNames.h"
#include "tests/support/TestStation.h"
#include "tools/ecusim/PtyPair.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace platform;

namespace {

// Every operation of both programs, begun on a port and written through the log as a command
// writes it: the store keeps the operation's and the program's names and the device the port's
// name stood for, each record stamped on its own.
TEST(OperationRecord, EachOperationIsStoredUnderItsNameWithItsProgramAndThePortsDevice) {
    const ecusim::PtyPair line;
    PortNames::Clear();
    ASSERT_TRUE(PortNames::AddMapping("COM1=" + line.SlavePath()));
    const struct Case {
        Program program;
        Operation operation;
        std::string port;
        const char* programName;
        const char* operationName;
        std::string device;
    } cases[] = {
        {Program::Fessolt, Operation::Download, "COM1", "fessolt", "download", line.SlavePath()},
        {Program::Dravina, Operation::EolWrite, line.SlavePath(), "dravina", "eol_write",
         line.SlavePath()},
        {Program::Dravina, Operation::EolReset, "COM4", "dravina", "eol_reset", "/dev/ttyS3"},
        {Program::Dravina, Operation::ThrottleMinWrite, "COM1", "dravina", "throttle_min_write",
         line.SlavePath()},
        {Program::Dravina, Operation::ThrottleMaxWrite, "COM1", "dravina", "throttle_max_write",
         line.SlavePath()},
        // A name that stands for no device is kept as it was given.
        {Program::Dravina, Operation::TroubleCodesClear, "USB-A", "dravina", "trouble_codes_clear",
         "USB-A"},
        {Program::Dravina, Operation::Identify, "COM1", "dravina", "identify", line.SlavePath()},
    };
    TestStation station;
    ProductionLog log(station.settings);
    RecordSink& sink = log;
    std::map<std::string, const Case*> sent;
    for (const Case& c : cases) {
        ProductionRecord record = BeginRecord(c.program, c.operation, c.port);
        EXPECT_EQ(record.result, "started");
        sent[record.uuid] = &c;
        sink.Send(record);
        // Its end completes the same row.
        record.Finish();
        sink.Send(record);
    }
    PortNames::Clear();

    const auto rows = station.Rows();
    ASSERT_EQ(rows.size(), std::size(cases));
    ASSERT_EQ(sent.size(), std::size(cases));
    for (const ProductionRecord& row : rows) {
        ASSERT_EQ(sent.count(row.uuid), 1u) << row.uuid;
        const Case& c = *sent[row.uuid];
        SCOPED_TRACE(c.operationName);
        ExpectStamped(row, c.programName);
        EXPECT_EQ(row.operation, c.operationName);
        EXPECT_EQ(ProgramName(c.program), row.program);
        EXPECT_EQ(OperationName(c.operation), row.operation);
        EXPECT_EQ(row.portDevice, c.device);
        EXPECT_EQ(row.result, "ok");
    }
}

} // namespace
