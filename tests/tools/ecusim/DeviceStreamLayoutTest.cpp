/*
 * Reads the shipped device file twice, once into the console's packet and once into the
 * simulator's layout, and checks that both agree on size, field order and names. Frames made by
 * the layout are then decoded by the packet.
 */
#include "tools/ecusim/DeviceStreamLayout.h"

#include "console/config/Appcfg.h"
#include "console/live/BuildConsolePacket.h"
#include "console/live/PacchettoCons.h"
#include "console/live/Variabile.h"

#include <gtest/gtest.h>

using namespace console;
using namespace ecusim;
using namespace platform;

namespace {

// Every frame the stand-in streams for the shipped device decodes in the console's packet into
// values inside each quantity's range, at any moment of its slow waves.
TEST(DeviceStreamLayout, FramesOfTheSampleDeviceDecodeInTheConsolePacket) {
    const std::string path = std::string(DRAVINA_DATA_DIR) + "/CNS_DEMO0001$01.DCN";
    AppCfg document;
    document.Load(path);
    const auto packet = BuildConsolePacket(document);
    ASSERT_NE(packet, nullptr);
    const StreamLayout layout = DeviceStreamLayout::Read(path);
    ASSERT_EQ(layout.ByteSize(), packet->ByteSize());
    ASSERT_EQ(static_cast<int>(layout.Fields().size()), packet->QuantityCount());
    for (int i = 0; i < packet->QuantityCount(); ++i)
        EXPECT_EQ(layout.Fields()[static_cast<size_t>(i)].name, packet->QuantityAt(i)->Name());

    // Takes 82 moments, from 0 to about 29.97, so the waves are sampled at many phases.
    for (double t = 0; t < 30; t += 0.37) {
        const std::string digits = layout.FrameDigits(t);
        // Two hex digits carry each byte.
        ASSERT_EQ(digits.size(), static_cast<size_t>(2 * packet->ByteSize()));
        packet->DecodeFrame(digits);
        for (int i = 0; i < packet->QuantityCount(); ++i) {
            const auto* q = packet->QuantityAt(i);
            const long double v = q->Value();
            // Min may be the larger of the two, so the bounds are sorted before comparing.
            EXPECT_GE(v, std::min(q->Min(), q->Max())) << q->Name() << " at " << t;
            EXPECT_LE(v, std::max(q->Min(), q->Max())) << q->Name() << " at " << t;
        }
    }
}

} // namespace
