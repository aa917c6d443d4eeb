// The end-of-line block written and read back, and the checked port of the workshop commands,
// against the stand-in ECU on a pseudo-terminal.
#include "console/workshop/EndOfLineWrite.h"
#include "console/link/ComPort.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"
#include "console/workshop/EndOfLineExchange.h"
#include "console/workshop/WorkshopPort.h"
#include "platform/serial/PortNames.h"
#include "tests/console/workshop/EcuLine.h"
#include "tests/console/workshop/Messages.h"
#include "tests/support/ShorterTimeouts.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

namespace {

constexpr std::uint32_t kBlock = EndOfLineExchange::kBlockAddress;

struct WriteRow {
    const char* name;
    std::vector<std::string> flags;
    EndOfLineWrite::Result result;
    // The block the ECU holds afterwards is the one written, or not; none: either.
    std::optional<bool> landed;
    std::vector<std::string> differing;
};

std::ostream& operator<<(std::ostream& out, const WriteRow& row) {
    return out << row.name;
}

class EndOfLineWriteRows : public ::testing::TestWithParam<WriteRow> {
protected:
    // A refused write or read back is seen only once five reads have waited out their time-outs.
    ShorterTimeouts shorter;
};

TEST_P(EndOfLineWriteRows, WritesTheBlockReadsItBackAndNamesWhatDiffers) {
    const WriteRow& row = GetParam();
    EcuLine line(row.flags);
    ComPort port(line.Settings());
    ASSERT_EQ(port.Status(), 0);
    EndOfLineBlock block = EndOfLineBlock::Decode([&] {
        std::string digits;
        for (const std::uint8_t byte : line.Ecu().ReadMemory(kBlock, 60)) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            digits += kHex[byte >> 4];
            digits += kHex[byte & 0xF];
        }
        return digits;
    }());
    block.frameNumber = "ZD4NEW0001";
    block.mapId = static_cast<std::uint16_t>(block.mapId + 1);

    const EndOfLineWrite write = EndOfLineWrite::WriteAndVerify(port, block);

    EXPECT_EQ(write.result, row.result);
    EXPECT_EQ(write.differing, row.differing);
    const auto encoded = block.Encode();
    const std::vector<std::uint8_t> written(encoded.begin(), encoded.end());
    const std::vector<std::uint8_t> held = line.Ecu().ReadMemory(kBlock, 56);
    if (row.landed) {
        EXPECT_EQ(held == written, *row.landed);
    }
    // A read back is the block the ECU holds; after a failed write nothing is read.
    const bool readBack =
        row.result == EndOfLineWrite::Result::Kept || row.result == EndOfLineWrite::Result::Differs;
    ASSERT_EQ(write.readBack.has_value(), readBack);
    if (readBack) {
        const auto back = write.readBack->Encode();
        EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.end()), held);
    }
    // The ECU is read only after it took the block.
    EXPECT_EQ(line.Ecu().FrameCount('R') > 0, row.result != EndOfLineWrite::Result::NotWritten);
}

INSTANTIATE_TEST_SUITE_P(
    Ecu, EndOfLineWriteRows,
    ::testing::Values(
        WriteRow{"kept", {}, EndOfLineWrite::Result::Kept, true, {}},
        // The frame number's bytes keep their value though the write is acknowledged.
        WriteRow{"frameNumberReadOnly",
                 {"--read-only", "00020808,20"},
                 EndOfLineWrite::Result::Differs,
                 false,
                 {"frame_number"}},
        // What a refused write leaves in the ECU is the ECU's own business.
        WriteRow{"writeRefused",
                 {"--nak-for", "W"},
                 EndOfLineWrite::Result::NotWritten,
                 std::nullopt,
                 {}},
        WriteRow{
            "readBackRefused", {"--nak-for", "R"}, EndOfLineWrite::Result::NotReadBack, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the workshop commands' port --------------------------------------------------------------

struct PortRow {
    const char* name;
    std::vector<std::string> flags;
    bool held;
    std::optional<int> message;
};

// Named in the test list by its row, not by its bytes.
void PrintTo(const PortRow& row, std::ostream* out) {
    *out << row.name;
}

class WorkshopPortOpen : public ::testing::TestWithParam<PortRow> {
protected:
    // A silent ECU is found out by five presence checks, each waiting out its time-outs.
    ShorterTimeouts shorter;
};

TEST_P(WorkshopPortOpen, OpensAndChecksThePortOrSaysWhyNot) {
    MessageList messages = NumberedMessages();
    AddMissingMessages(messages);
    const PortRow& row = GetParam();
    EcuLine line(row.flags);
    std::optional<ComPort> holder;
    if (row.held)
        holder.emplace(line.Settings());
    const WorkshopPort opened = WorkshopPort::Open(line.Settings(), messages);
    EXPECT_EQ(opened.port != nullptr, !row.message);
    ASSERT_EQ(opened.failure.has_value(), row.message.has_value());
    if (row.message) {
        EXPECT_EQ(opened.failure->Message(), *row.message);
        EXPECT_EQ(opened.failure->Detail(),
                  row.held ? "\n" + line.Settings().portName + ": " + Text(messages, Msg::PortBusy)
                           : "");
    } else {
        EXPECT_TRUE(opened.port->Ping());
    }
    EXPECT_EQ(line.Ecu().FrameCount('?') > 0, !row.held);
}

INSTANTIATE_TEST_SUITE_P(
    WorkshopPortTest, WorkshopPortOpen,
    ::testing::Values(PortRow{"Answers", {}, false, std::nullopt},
                      PortRow{"HeldElsewhere", {}, true, Msg::CannotOpenSerialPort},
                      PortRow{"NoPresence", {"--no-answer", "?"}, false, Msg::EcuAnswersWrongly}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkshopPortTest, NamesTheDeviceAPortNameStandsFor) {
    MessageList messages = NumberedMessages();
    AddMissingMessages(messages);
    EcuLine line;
    SerialSettings settings = line.Settings();
    EXPECT_EQ(WorkshopPort::Open(settings, messages).device, line.Settings().portName);
    // A COM name as the command line mapped it, whether or not the port opens.
    PortNames::Map("COM2", line.Settings().portName);
    settings.portName = "COM2";
    const WorkshopPort mapped = WorkshopPort::Open(settings, messages);
    EXPECT_NE(mapped.port, nullptr);
    EXPECT_EQ(mapped.device, line.Settings().portName);
    PortNames::Map("COM2", "/nowhere/tty");
    const WorkshopPort nowhere = WorkshopPort::Open(settings, messages);
    EXPECT_EQ(nowhere.port, nullptr);
    EXPECT_EQ(nowhere.device, "/nowhere/tty");
    PortNames::Clear();
}

} // namespace
