/*
 * Splits a name that ends in "]" at its last opening bracket, and leaves it whole when the unit or
 * the part before it would be empty.
 */
#include "console/trend/NameAndUnit.h"

namespace console {

QuantityLabel NameAndUnit(const std::string& name) {
    const std::size_t end = name.find_last_not_of(' ');
    if (end == std::string::npos || name[end] != ']')
        return {name, ""};
    const std::size_t open = name.rfind('[', end);
    if (open == std::string::npos)
        return {name, ""};
    std::string unit = name.substr(open + 1, end - open - 1);
    // Blanks before the bracket go too: "Speed  [rpm]" gives "Speed".
    std::size_t stem = name.find_last_not_of(' ', open == 0 ? 0 : open - 1);
    if (open == 0 || stem == std::string::npos || unit.empty())
        return {name, ""};
    return {name.substr(0, stem + 1), unit};
}

} // namespace console
