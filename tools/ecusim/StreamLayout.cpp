/*
 * Describes the fields of a data frame and renders frames as hex digits. Add keeps the fields in
 * frame order, FrameDigits makes up a raw value for each from the time, and EncodeFrame turns raw
 * values into text, so made-up and given values share one encoding.
 */
#include "tools/ecusim/StreamLayout.h"

#include "console/link/LinkProtocol.h"
#include "console/live/Variabile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace ecusim {

using namespace console;

StreamLayout StreamLayout::BuiltIn() {
    StreamLayout layout;
    layout.Add({"Engine speed", LinkProtocol::kTypeUnsigned16, 1});
    layout.Add({"Water temp.", LinkProtocol::kTypeSigned8, 2});
    layout.Add({"Throttle", LinkProtocol::kTypeUnsigned8, 3});
    layout.Add({"Battery", LinkProtocol::kTypeUnsigned8, 4});
    layout.Add({"Injection time", LinkProtocol::kTypeSigned16, 5});
    return layout;
}

void StreamLayout::Add(StreamField field) {
    // The upper bound puts a field after those of equal position: adding 2 to 1, 3 lands between
    // them, and a second 3 goes behind the first.
    const auto at = std::upper_bound(
        fields_.begin(), fields_.end(), field.position,
        [](int position, const StreamField& other) { return position < other.position; });
    fields_.insert(at, std::move(field));
}

int StreamLayout::ByteSize() const {
    int size = 0;
    for (const auto& field : fields_)
        size += Variabile::ByteWidth(static_cast<std::uint8_t>(field.typeCode));
    return size;
}

namespace {

// Relies on the signed type codes lying together between these two.
bool IsSigned(int typeCode) {
    return typeCode >= LinkProtocol::kTypeSigned8 && typeCode <= LinkProtocol::kTypeSigned32;
}

int FieldBytes(const StreamField& field) {
    return Variabile::ByteWidth(static_cast<std::uint8_t>(field.typeCode));
}

} // namespace

std::string StreamLayout::FrameDigits(double seconds) const {
    std::vector<std::int64_t> raws;
    raws.reserve(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const int bytes = FieldBytes(fields_[i]);
        // Between 10% and 90% of the raw range, each field on its own slow wave; a signed
        // type's range starts at its most negative value.
        const double full = std::ldexp(1.0, 8 * bytes) - 1.0;
        // Periods of 4.0, 5.7, 7.4 s and so on, with a phase shift per field, keep the values from
        // moving in step.
        const double period = 4.0 + 1.7 * static_cast<double>(i);
        const double wave =
            std::sin(2.0 * std::numbers::pi * seconds / period + static_cast<double>(i));
        const double fraction = 0.5 + 0.4 * wave;
        // For one byte at wave 0, 0.5 * 255 = 127.5 rounds to 128, sent as 80; a signed byte then
        // loses 128 and is sent as 00.
        std::int64_t raw = std::llround(fraction * full);
        // Without the width check a field of no width would shift by -1, which is undefined.
        if (bytes > 0 && IsSigned(fields_[i].typeCode))
            raw -= std::int64_t{1} << (8 * bytes - 1);
        raws.push_back(raw);
    }
    return EncodeFrame(raws);
}

std::string StreamLayout::EncodeFrame(const std::vector<std::int64_t>& raws) const {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < fields_.size() && i < raws.size(); ++i) {
        const auto pattern = static_cast<std::uint64_t>(raws[i]);
        // Highest digit first: a one-byte -1 takes shifts 4 and 0 and gives FF. No width starts at
        // -4 and adds nothing.
        for (int shift = 8 * FieldBytes(fields_[i]) - 4; shift >= 0; shift -= 4)
            text += digits[(pattern >> shift) & 0xF];
    }
    return text;
}

} // namespace ecusim
