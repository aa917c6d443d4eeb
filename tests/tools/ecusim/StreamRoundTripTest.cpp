#include "console/link/LinkProtocol.h"
#include "console/live/PacchettoCons.h"
#include "tools/ecusim/StreamLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace console;
using namespace ecusim;

namespace {

using namespace LinkProtocol;
using namespace platform;

// Where the value stands in its type's range; only the ends have a value known beforehand.
enum class End { Low, High, Inside };

struct RoundTrip {
    const char* what;
    std::uint8_t type;
    std::int64_t raw;
    // The field's digits as they go on the line.
    const char* digits;
    End end;
};

constexpr double kMin = -100;
constexpr double kMax = 100;
constexpr std::int64_t kBefore = 0xA5;
constexpr std::int64_t kAfter = 0x1234;

// The field under test between two others, so a wrong width shifts them.
StreamLayout LayoutAround(std::uint8_t type) {
    StreamLayout layout;
    layout.Add({"before", kTypeUnsigned8, 1});
    layout.Add({"field", type, 2});
    layout.Add({"after", kTypeUnsigned16, 3});
    return layout;
}

// The console's packet of the same three fields; the last two start at `raw`.
PacchettoCons PacketAround(std::uint8_t type, double raw) {
    return PacchettoCons({kTypeUnsigned8, type, kTypeUnsigned16}, {0, raw, raw},
                         {"before", "field", "after"}, {kMin, kMin, kMin}, {kMax, kMax, kMax},
                         {1, 2, 3}, {0, 0, 0});
}

class StreamRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The stand-in's encoder and the console's decoder agree on every type code: the digits are the
// line's, and the console reads back the value that was sent, with its neighbours in place.
TEST_P(StreamRoundTrip, TheConsoleDecodesWhatTheStandInEncodes) {
    const RoundTrip& c = GetParam();
    const StreamLayout layout = LayoutAround(c.type);
    const std::string frame = layout.EncodeFrame({kBefore, c.raw, kAfter});
    EXPECT_EQ(frame, std::string("A5") + c.digits + "1234");

    PacchettoCons packet = PacketAround(c.type, 0);
    ASSERT_EQ(packet.ByteSize(), layout.ByteSize());
    packet.DecodeFrame(frame);
    EXPECT_EQ(packet.QuantityAt(0)->Raw(), static_cast<double>(kBefore));
    EXPECT_EQ(packet.QuantityAt(1)->Raw(), static_cast<double>(c.raw));
    EXPECT_EQ(packet.QuantityAt(2)->Raw(), static_cast<double>(kAfter));
    if (c.end != End::Inside) {
        const double value = static_cast<double>(packet.QuantityAt(1)->Value());
        EXPECT_DOUBLE_EQ(value, c.end == End::Low ? kMin : kMax);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryTypeCode, StreamRoundTrip,
    ::testing::Values(
        RoundTrip{"Unsigned8Lowest", kTypeUnsigned8, 0, "00", End::Low},
        RoundTrip{"Unsigned8Middle", kTypeUnsigned8, 0x80, "80", End::Inside},
        RoundTrip{"Unsigned8Highest", kTypeUnsigned8, 255, "FF", End::High},
        RoundTrip{"Unsigned16Lowest", kTypeUnsigned16, 0, "0000", End::Low},
        RoundTrip{"Unsigned16Digits", kTypeUnsigned16, 0xBEEF, "BEEF", End::Inside},
        RoundTrip{"Unsigned16Highest", kTypeUnsigned16, 65535, "FFFF", End::High},
        RoundTrip{"Unsigned32Lowest", kTypeUnsigned32, 0, "00000000", End::Low},
        RoundTrip{"Unsigned32TopBit", kTypeUnsigned32, 0x80000000, "80000000", End::Inside},
        RoundTrip{"Unsigned32Highest", kTypeUnsigned32, 4294967295, "FFFFFFFF", End::High},
        RoundTrip{"Signed8Lowest", kTypeSigned8, -128, "80", End::Low},
        RoundTrip{"Signed8MinusOne", kTypeSigned8, -1, "FF", End::Inside},
        RoundTrip{"Signed8Zero", kTypeSigned8, 0, "00", End::Inside},
        RoundTrip{"Signed8Highest", kTypeSigned8, 127, "7F", End::High},
        RoundTrip{"Signed16Lowest", kTypeSigned16, -32768, "8000", End::Low},
        RoundTrip{"Signed16MinusOne", kTypeSigned16, -1, "FFFF", End::Inside},
        RoundTrip{"Signed16Highest", kTypeSigned16, 32767, "7FFF", End::High},
        RoundTrip{"Signed32Lowest", kTypeSigned32, -2147483648LL, "80000000", End::Low},
        RoundTrip{"Signed32MinusOne", kTypeSigned32, -1, "FFFFFFFF", End::Inside},
        RoundTrip{"Signed32Highest", kTypeSigned32, 2147483647, "7FFFFFFF", End::High}),
    [](const auto& info) { return std::string(info.param.what); });

struct NoWidth {
    const char* what;
    std::uint8_t type;
    // "none" ends the frame: the field after it keeps its raw value.
    bool endsFrame;
};

class StreamNoWidth : public ::testing::TestWithParam<NoWidth> {};

// Codes without a width add no digits, and the console reads nothing for them.
TEST_P(StreamNoWidth, TakesNoDigitsAndTheConsoleReadsNoneForIt) {
    const NoWidth& c = GetParam();
    const std::string frame = LayoutAround(c.type).EncodeFrame({kBefore, 0x77, kAfter});
    EXPECT_EQ(frame, "A51234");

    constexpr double kUntouched = 42;
    PacchettoCons packet = PacketAround(c.type, kUntouched);
    packet.DecodeFrame(frame);
    EXPECT_EQ(packet.QuantityAt(0)->Raw(), static_cast<double>(kBefore));
    EXPECT_EQ(packet.QuantityAt(1)->Raw(), kUntouched);
    EXPECT_EQ(packet.QuantityAt(2)->Raw(), c.endsFrame ? kUntouched : static_cast<double>(kAfter));
}

INSTANTIATE_TEST_SUITE_P(OtherTypeCodes, StreamNoWidth,
                         ::testing::Values(NoWidth{"None", kTypeNone, true},
                                           NoWidth{"Undefined7", 7, false},
                                           NoWidth{"Undefined255", 255, false}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
