#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace console {

class ComPort;

// The raw R and W exchanges of the workshop dialogs and the throttle calibration. Each clears
// both queues, then tries the frame up to 5 times; a try counts when Send and Receive succeed,
// the reply's last byte is the sum of the others and the reply begins ':' 'O'.
class WorkshopLink {
public:
    static constexpr int kTries = 5;

    explicit WorkshopLink(ComPort& port) : port_(port) {}

    // The whole accepted reply, or none after the last failed try.
    std::optional<std::string> Exchange(const std::string& frame, int replyLength);
    // The 2 x count hex digits after ":OK!".
    std::optional<std::string> Read(std::uint32_t address, int count);
    bool Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes);

private:
    ComPort& port_;
};

} // namespace console
