/*
 * Supplies a fixed table of series colours, picked by index, and passes the questions of contrast
 * and readable text on to the platform's helpers.
 */
#include "console/display/PlotPalette.h"

#include "platform/ui/Contrast.h"

namespace console {

const std::array<QColor, PlotPalette::kSize>& PlotPalette::Colours() {
    static const std::array<QColor, kSize> colours = {
        QColor(0x88, 0xCC, 0xEE), QColor(0xCC, 0x66, 0x77), QColor(0xDD, 0xCC, 0x77),
        QColor(0x11, 0x77, 0x33), QColor(0x33, 0x22, 0x88), QColor(0xAA, 0x44, 0x99),
        QColor(0x44, 0xAA, 0x99), QColor(0x99, 0x99, 0x33), QColor(0x88, 0x22, 0x55),
        QColor(0x66, 0x11, 0x00), QColor(0x66, 0x99, 0xCC), QColor(0x88, 0x88, 0x88)};
    return colours;
}

QColor PlotPalette::Colour(std::size_t i) {
    // Series 12 gives 12 % 12 = 0, the first colour again, so no index runs past the table.
    return Colours()[i % kSize];
}

double PlotPalette::Contrast(const QColor& a, const QColor& b) {
    return platform::Contrast(a, b);
}

QColor PlotPalette::ForText(const QColor& colour, const QColor& background) {
    return platform::ReadableOn(colour, background);
}

} // namespace console
