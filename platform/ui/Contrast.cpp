#include "platform/ui/Contrast.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

double Linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Of the channels' linear values.
double Luminance(double red, double green, double blue) {
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

double Luminance(const QColor& c) {
    return Luminance(Linear(c.redF()), Linear(c.greenF()), Linear(c.blueF()));
}

double Ratio(double la, double lb) {
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The background an element of a given foreground role stands on.
QPalette::ColorRole BackgroundOf(QPalette::ColorRole role) {
    switch (role) {
    case QPalette::Text:
        return QPalette::Base;
    case QPalette::ButtonText:
        return QPalette::Button;
    case QPalette::HighlightedText:
        return QPalette::Highlight;
    case QPalette::ToolTipText:
        return QPalette::ToolTipBase;
    default:
        return QPalette::Window;
    }
}

// The share of a glyph's coverage drawn in colours that stand out from `background` by
// `ratio`: an outline or a mark inside is enough to see it by.
// `image` is ARGB32: its channels are bytes, whose linear values are worked out once.
double ShareStandingOut(const QImage& image, const QColor& background, double ratio) {
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> values{};
        for (int k = 0; k < 256; ++k)
            values[k] = Linear(k / 255.0);
        return values;
    }();
    const double lb = Luminance(background);
    double covered = 0, standing = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = row[x];
            const double alpha = qAlpha(c) / 255.0;
            covered += alpha;
            if (Ratio(Luminance(linear[qRed(c)], linear[qGreen(c)], linear[qBlue(c)]), lb) >= ratio)
                standing += alpha;
        }
    }
    return covered > 0 ? standing / covered : 1.0;
}

// Non-text elements need 3:1 (WCAG 1.4.11); a fifth of a glyph is its outline or its mark.
constexpr double kGlyphContrast = 3.0;
constexpr double kGlyphShare = 0.2;

} // namespace

double Contrast(const QColor& a, const QColor& b) {
    return Ratio(Luminance(a), Luminance(b));
}

QColor ReadableOn(const QColor& colour, const QColor& background) {
    // Towards black on a light background, towards white on a dark one.
    const bool darken = Luminance(background) > 0.18;
    QColor text = colour.toHsl();
    for (int step = 0; step < 100 && Contrast(text, background) < 4.5; ++step) {
        const double lightness = text.lightnessF() + (darken ? -0.02 : 0.02);
        text.setHslF(text.hslHueF(), text.hslSaturationF(), std::clamp(lightness, 0.0, 1.0));
    }
    return text.toRgb();
}

void SetReadableText(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        // Styles shade a button's face lighter and darker than its palette colour.
        const QColor background = palette.color(group, BackgroundOf(role));
        QColor text = colour;
        for (const QColor& shade : {background, background.lighter(150), background.darker(150)})
            text = ReadableOn(text, shade);
        palette.setColor(group, role, text);
    }
    widget->setPalette(palette);
}

QIcon VisibleOn(const QIcon& icon, const QColor& background, const QColor& ink) {
    QIcon shown;
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        sizes = {QSize(16, 16), QSize(32, 32), QSize(64, 64)};
    for (const QSize& size : sizes) {
        QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (ShareStandingOut(image, background, kGlyphContrast) < kGlyphShare) {
            // The glyph's shape kept, in the ink.
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), ink);
        }
        shown.addPixmap(QPixmap::fromImage(image));
    }
    return shown;
}

} // namespace platform
