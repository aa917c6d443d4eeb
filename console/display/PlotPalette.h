#pragma once

#include <QColor>

#include <array>
#include <cstddef>

namespace console {

// The colours of the plotted series, for the Trend page, the recordings viewer and their
// pictures alike: the twelve of CARTO's "Safe" palette (after Paul Tol), which stay apart for
// the common kinds of colour blindness too.
class PlotPalette {
public:
    static constexpr std::size_t kSize = 12;

    static const std::array<QColor, kSize>& Colours();
    // The colour of series i; after twelve they come round again.
    static QColor Colour(std::size_t i);
    // The same hue, darkened or lightened until text in it reads on `background` (a contrast
    // of at least 4.5:1).
    static QColor ForText(const QColor& colour, const QColor& background);
    // The contrast ratio of two colours, 1 to 21.
    static double Contrast(const QColor& a, const QColor& b);
};

} // namespace console
