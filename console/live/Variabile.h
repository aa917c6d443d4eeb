#pragma once

#include "console/live/Variabile_Base.h"
#include "platform/Exception.h"

#include <cstdint>
#include <string>

namespace console {

class EVariabile : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// A quantity scaled linearly: min is the value at the type's lowest raw value, max at its highest.
class Variabile : public Variabile_Base {
public:
    Variabile(std::uint8_t typeCode, double raw, std::string name, double min, double max);

    double Min() const { return min_; }
    double Max() const { return max_; }

    // Raises EVariabile for type "none" and for a raw value outside the type's range; an
    // undefined type code gives 0.
    long double Value() const override;

    // Bytes a quantity of this type takes in the packet (twice as many hex digits in a frame).
    static int ByteWidth(std::uint8_t typeCode);

private:
    double min_;
    double max_;
};

} // namespace console
