#include "tools/ecusim/StreamLayout.h"

#include "console/live/Variabile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

StreamLayout StreamLayout::BuiltIn() {
    StreamLayout layout;
    layout.Add({"Engine speed", 1, 1});
    layout.Add({"Water temp.", 3, 2});
    layout.Add({"Throttle", 0, 3});
    layout.Add({"Battery", 0, 4});
    layout.Add({"Injection time", 4, 5});
    return layout;
}

void StreamLayout::Add(StreamField field) {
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

std::string StreamLayout::FrameDigits(double seconds) const {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const int bytes = Variabile::ByteWidth(static_cast<std::uint8_t>(fields_[i].typeCode));
        if (bytes == 0)
            continue;
        // Between 10% and 90% of the raw range, each field on its own slow wave. The raw bit
        // pattern is the same for the signed codes: their offset maps it onto the range.
        const double full = std::ldexp(1.0, 8 * bytes) - 1.0;
        const double period = 4.0 + 1.7 * static_cast<double>(i);
        const double wave =
            std::sin(2.0 * std::numbers::pi * seconds / period + static_cast<double>(i));
        const double fraction = 0.5 + 0.4 * wave;
        auto pattern = static_cast<std::uint64_t>(std::llround(fraction * full));
        const int type = fields_[i].typeCode;
        if (type >= 3 && type <= 5)
            pattern ^= std::uint64_t{1} << (8 * bytes - 1);
        for (int shift = 8 * bytes - 4; shift >= 0; shift -= 4)
            text += digits[(pattern >> shift) & 0xF];
    }
    return text;
}
