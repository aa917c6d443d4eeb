#pragma once

#include <string>

namespace console {

// A quantity's name as the plot shows it, and its unit.
struct QuantityLabel {
    std::string name;
    std::string unit;
};

// The device file has no unit column: a name that ends in a bracketed part carries its unit
// there ("Battery voltage [V]" is "Battery voltage" in V); any other name has no unit.
QuantityLabel NameAndUnit(const std::string& name);

} // namespace console
