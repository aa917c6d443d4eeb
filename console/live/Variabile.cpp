/*
 * Turns the raw number of one packet quantity into its engineering value by linear scaling over
 * the range of its type. The type code picks a row of limits and offset. A raw value outside those
 * limits raises instead of being clamped, so a caller of Value() has to be ready for EVariabile.
 */
#include "console/live/Variabile.h"

#include "console/link/LinkProtocol.h"

#include <iterator>
#include <utility>

namespace console {

namespace {

struct TypeScale {
    long double lowest;
    long double highest;
    long double fullScale;
    long double offset;
};

// Indexed by type code, kTypeUnsigned8 to kTypeSigned32.
constexpr TypeScale kScales[] = {
    {0.0L, 255.0L, 255.0L, 0.0L},
    {0.0L, 65535.0L, 65535.0L, 0.0L},
    {0.0L, 4294967295.0L, 4294967295.0L, 0.0L},
    {-128.0L, 127.0L, 255.0L, 128.0L},
    {-32768.0L, 32767.0L, 65535.0L, 32768.0L},
    {-2147483648.0L, 2147483647.0L, 4294967295.0L, 2147483648.0L},
};
// Ties the table length to the first code without a row, so a type added before "none" cannot be
// left without its scale.
static_assert(std::size(kScales) == LinkProtocol::kTypeNone);

} // namespace

Variabile::Variabile(std::uint8_t typeCode, double raw, std::string name, double min, double max)
    : Variabile_Base(typeCode, raw, std::move(name)), min_(min), max_(max) {}

long double Variabile::Value() const {
    if (TypeCode() == LinkProtocol::kTypeNone)
        throw EVariabile("EVariabile: Tipo 'none'");
    if (TypeCode() > LinkProtocol::kTypeNone)
        return 0.0L;
    // The two tests above have already dealt with the codes that have no row, so the index stays
    // inside the table.
    const TypeScale& s = kScales[TypeCode()];
    const long double raw = Raw();
    if (raw < s.lowest)
        throw EVariabile("EVariabile: Valore < Min");
    if (raw > s.highest)
        throw EVariabile("EVariabile: Valore > Max");
    const long double min = min_;
    const long double max = max_;
    // The offset moves the lowest raw value to 0. For signed 8-bit with min -100 and max 155, raw
    // -128 gives -100, raw 0 gives -100 + 128 * 255 / 255 = 28, and raw 127 gives 155.
    return min + (raw + s.offset) * (max - min) * (1.0L / s.fullScale);
}

int Variabile::ByteWidth(std::uint8_t typeCode) {
    switch (typeCode) {
    case LinkProtocol::kTypeUnsigned8:
    case LinkProtocol::kTypeSigned8:
        return 1;
    case LinkProtocol::kTypeUnsigned16:
    case LinkProtocol::kTypeSigned16:
        return 2;
    case LinkProtocol::kTypeUnsigned32:
    case LinkProtocol::kTypeSigned32:
        return 4;
    default:
        return 0;
    }
}

} // namespace console
