/*
 * Searches the elements in order and stops at the first one with the wanted name, so another kind
 * of element there hides a later Variable of that name. Null slots are passed over, and a count
 * beyond the array is cut.
 */
#include "console/calibration/VariableLookup.h"

#include <algorithm>

namespace console {

namespace {

Variable Placeholder() {
    return Variable(0, 0, "NoName", 1, "NoXName", 0.0, 255.0, "Inesistente");
}

} // namespace

VariableLookup VariableLookup::Find(const ElementArray& elements, unsigned count,
                                    const std::string& name) {
    const std::size_t n = std::min<std::size_t>(count, elements.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Element* element = elements[i].get();
        if (!element || element->Name() != name)
            continue;
        if (const auto* variable = dynamic_cast<const Variable*>(element))
            return {Result::Found, *variable};
        return {Result::NotVariable, Placeholder()};
    }
    return {Result::Missing, Placeholder()};
}

} // namespace console
