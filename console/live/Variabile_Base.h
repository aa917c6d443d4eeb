#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace console {

// One quantity of a console packet: its raw value as the ECU sends it and how it is typed.
// Type codes: 0/1/2 unsigned 8/16/32-bit, 3/4/5 signed 8/16/32-bit, 6 "none", 7-255 undefined.
class Variabile_Base {
public:
    virtual ~Variabile_Base() = default;

    const std::string& Name() const { return name_; }
    std::uint8_t TypeCode() const { return typeCode_; }
    double Raw() const { return raw_; }
    // No range check here: an out-of-range raw value is reported when its value is asked for.
    void SetRaw(double raw) { raw_ = raw; }

    // Engineering value of the raw value.
    virtual long double Value() const = 0;

protected:
    Variabile_Base(std::uint8_t typeCode, double raw, std::string name)
        : typeCode_(typeCode), raw_(raw), name_(std::move(name)) {}
    Variabile_Base(const Variabile_Base&) = default;
    Variabile_Base& operator=(const Variabile_Base&) = default;

private:
    std::uint8_t typeCode_;
    double raw_;
    std::string name_;
};

} // namespace console
