#pragma once

#include "console/calibration/Element.h"
#include "console/calibration/Variable.h"

#include <string>

namespace console {

// A private copy of the calibration variable of a given name, for the throttle calibration.
struct VariableLookup {
    enum class Result { Found, Missing, NotVariable };

    // The first of the `count` elements with that name; a placeholder "NoName" when there is
    // none or it is not a Variable.
    static VariableLookup Find(const ElementArray& elements, unsigned count,
                               const std::string& name);

    Result result;
    Variable copy;
};

} // namespace console
