#pragma once

#include "console/live/PacchettoCons.h"

#include <cstddef>
#include <memory>

class AppCfg;

// Builds the console packet from the first table of a loaded console device document.
// Null when the document's constant rows do not come in pairs. A missing column, a
// non-integer type, position or decimals and a bad position raise the error of the layer that
// found it (EAppCfg, EKStack, EConvertError, EPacchettoCons). A quantity's max and min come from
// the first constant row named by its NOME_MAX and NOME_MIN; a name with no such row gives 0.
// Also null when the packet's data frame could not fit the acquisition's receive buffer: more
// than kMaxPacketBytes bytes or more than kMaxQuantities quantities.
std::unique_ptr<PacchettoCons> BuildConsolePacket(const AppCfg& document);

// ':' + two digits a byte + checksum in the 1024-byte receive buffer.
inline constexpr int kMaxPacketBytes = 511;
inline constexpr int kMaxQuantities = kMaxPacketBytes;

// The largest console device file that is read: a description of the largest packet, with two
// constants a quantity, takes about 1 MB; the reader's memory for a file of tiny fields is about
// five times its size.
inline constexpr std::size_t kMaxDeviceFileSize = std::size_t{8} << 20;
