/*
 * Hands the columns collected by a device to a new packet, or passes on null when the device
 * describes none.
 */
#include "console/live/BuildConsolePacket.h"

#include "console/live/StreamEngine.h"

namespace console {

// Rows are checked against the first limit and the engine against the second; they must change
// together.
static_assert(kMaxPacketBytes == StreamEngine::kMaxByteSize);

std::unique_ptr<PacchettoCons> BuildConsolePacket(const ConsoleDevice& device) {
    const ConsoleDevice::Quantities* q = device.FrameQuantities();
    if (!q)
        return nullptr;
    return std::make_unique<PacchettoCons>(q->types, q->raws, q->names, q->mins, q->maxs,
                                           q->positions, q->decimals);
}

std::unique_ptr<PacchettoCons> BuildConsolePacket(const AppCfg& document) {
    return BuildConsolePacket(ConsoleDevice(document));
}

} // namespace console
