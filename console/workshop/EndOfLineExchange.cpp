#include "console/workshop/EndOfLineExchange.h"

#include "console/link/WorkshopLink.h"
#include "console/live/ConsoleDevice.h"
#include "platform/HexText.h"

namespace console {

using namespace platform;

std::optional<EndOfLineBlock> EndOfLineExchange::ReadBlock(ComPort& port) {
    const auto digits = WorkshopLink(port).Read(kBlockAddress, EndOfLineBlock::kReadSize);
    if (!digits)
        return std::nullopt;
    return EndOfLineBlock::Decode(*digits);
}

bool EndOfLineExchange::WriteBlock(
    ComPort& port, const std::array<std::uint8_t, EndOfLineBlock::kWriteSize>& bytes) {
    return WorkshopLink(port).Write(kBlockAddress, {bytes.begin(), bytes.end()});
}

std::optional<std::uint8_t> EndOfLineExchange::ReadThrottle(ComPort& port, std::uint32_t address) {
    const auto digits = WorkshopLink(port).Read(address, 1);
    if (!digits)
        return std::nullopt;
    return static_cast<std::uint8_t>(ReadHexText(*digits));
}

std::optional<std::uint32_t> EndOfLineExchange::ReadHourMeter(ComPort& port) {
    const auto digits = WorkshopLink(port).Read(kHourMeterAddress, kHourMeterSize);
    if (!digits)
        return std::nullopt;
    // Four bytes make eight hex digits, which just fill the 32-bit count.
    return ReadHexText(*digits);
}

bool EndOfLineExchange::WriteByte(ComPort& port, std::uint32_t address, std::uint8_t value) {
    return WorkshopLink(port).Write(address, {value});
}

std::string EndOfLineExchange::ThrottleAddressOf(const ConsoleDevice* device) {
    // Cutting with substr also accepts a text shorter than 8 characters, even an empty one;
    // ParseAddress then decides whether it names an address.
    return device ? device->ThrottleAddressText().substr(0, 8) : std::string();
}

std::optional<std::uint32_t> EndOfLineExchange::ParseAddress(const std::string& text) {
    return ConsoleDevice::EcuAddress(text);
}

} // namespace console
