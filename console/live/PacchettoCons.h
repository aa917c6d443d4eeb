#pragma once

#include "console/live/Variabile.h"
#include "platform/Exception.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace console {

class EPacchettoCons : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// The ECU's stream data frame: its quantities in the order of their fields, each with the
// decimals it is shown and logged with and whether the viewer shows it.
class PacchettoCons {
public:
    // Parallel arrays, one entry per quantity, in any order of position. The quantities are
    // sorted by position; a position of 0 or a repeated position raises EPacchettoCons.
    PacchettoCons(const std::vector<std::uint8_t>& typeCodes, const std::vector<double>& raws,
                  const std::vector<std::string>& names, const std::vector<double>& mins,
                  const std::vector<double>& maxs, const std::vector<int>& positions,
                  const std::vector<int>& decimals);
    // Copies the quantities and decimals; every quantity of the copy is shown.
    PacchettoCons(const PacchettoCons& other);
    PacchettoCons& operator=(const PacchettoCons&) = delete;

    int QuantityCount() const { return static_cast<int>(quantities_.size()); }
    // Null when i is not an index of a quantity.
    Variabile* QuantityAt(int i);
    const Variabile* QuantityAt(int i) const;
    int ByteSize() const { return byteSize_; }
    // 0 for an index that is not a quantity's.
    int DecimalsAt(int i) const;
    std::uint8_t IsShown(int i) const;
    void Show(int i);
    void Hide(int i);

    // Sets the raw values from the hex digits that follow a frame's ':'. Digits missing at the
    // end of a short text read as none; a quantity of type "none" ends the frame.
    void DecodeFrame(std::string_view digits);

private:
    bool IsIndex(int i) const { return i >= 0 && i < QuantityCount(); }

    std::vector<std::unique_ptr<Variabile>> quantities_;
    std::vector<int> decimals_;
    std::vector<std::uint8_t> shown_;
    int byteSize_ = 0;
};

} // namespace console
