#pragma once

#include "console/workshop/EndOfLineBlock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace console {

class ComPort;
class ConsoleDevice;

// The end-of-line dialog's exchanges with the ECU; each gives its result, or none / false
// after 5 failed tries.
class EndOfLineExchange {
public:
    static constexpr std::uint32_t kBlockAddress = 0x00020800;
    static constexpr std::uint32_t kHourMeterAddress = 0x00021810;
    static constexpr int kHourMeterSize = 4;

    static std::optional<EndOfLineBlock> ReadBlock(ComPort& port);
    static bool WriteBlock(ComPort& port,
                           const std::array<std::uint8_t, EndOfLineBlock::kWriteSize>& bytes);
    // The throttle sensor's raw reading.
    static std::optional<std::uint8_t> ReadThrottle(ComPort& port, std::uint32_t address);
    // Engine minutes.
    static std::optional<std::uint32_t> ReadHourMeter(ComPort& port);
    static bool WriteByte(ComPort& port, std::uint32_t address, std::uint8_t value);

    // The throttle sensor's address text from a console device: its throttle row's address cut
    // to 8 characters. Empty without a device or without such a row.
    static std::string ThrottleAddressOf(const ConsoleDevice* device);
    // The address an address text names; none unless it is 8 hex digits '0'-'9', 'A'-'F'.
    static std::optional<std::uint32_t> ParseAddress(const std::string& text);
};

} // namespace console
