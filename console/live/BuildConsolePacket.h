#pragma once

#include "console/live/ConsoleDevice.h"
#include "console/live/PacchettoCons.h"

#include <memory>

namespace console {

class AppCfg;

// Builds the console packet from the quantities of a console device. Null when the device's
// constant rows do not come in pairs. A missing column, a non-integer type, position or decimals
// and a bad position raise the error of the layer that found it (EAppCfg, EKStack,
// EConvertError, EPacchettoCons). A quantity's max and min come from the first constant row
// named by its NOME_MAX and NOME_MIN; a name with no such row gives 0. Also null when the
// packet's data frame could not fit the acquisition's receive buffer: more than kMaxPacketBytes
// bytes or more than kMaxQuantities quantities.
std::unique_ptr<PacchettoCons> BuildConsolePacket(const ConsoleDevice& device);
// The same from the first table of a loaded console device document.
std::unique_ptr<PacchettoCons> BuildConsolePacket(const AppCfg& document);

} // namespace console
