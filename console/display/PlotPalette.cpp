#include "console/display/PlotPalette.h"

#include <algorithm>
#include <cmath>

namespace console {

namespace {

double Linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

} // namespace

const std::array<QColor, PlotPalette::kSize>& PlotPalette::Colours() {
    static const std::array<QColor, kSize> colours = {
        QColor(0x88, 0xCC, 0xEE), QColor(0xCC, 0x66, 0x77), QColor(0xDD, 0xCC, 0x77),
        QColor(0x11, 0x77, 0x33), QColor(0x33, 0x22, 0x88), QColor(0xAA, 0x44, 0x99),
        QColor(0x44, 0xAA, 0x99), QColor(0x99, 0x99, 0x33), QColor(0x88, 0x22, 0x55),
        QColor(0x66, 0x11, 0x00), QColor(0x66, 0x99, 0xCC), QColor(0x88, 0x88, 0x88)};
    return colours;
}

QColor PlotPalette::Colour(std::size_t i) {
    return Colours()[i % kSize];
}

double PlotPalette::Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor PlotPalette::ForText(const QColor& colour, const QColor& background) {
    // Towards black on a light background, towards white on a dark one.
    const bool darken = Luminance(background) > 0.18;
    QColor text = colour.toHsl();
    for (int step = 0; step < 100 && Contrast(text, background) < 4.5; ++step) {
        const double lightness = text.lightnessF() + (darken ? -0.02 : 0.02);
        text.setHslF(text.hslHueF(), text.hslSaturationF(), std::clamp(lightness, 0.0, 1.0));
    }
    return text.toRgb();
}

} // namespace console
