/*
 * Takes the system's general and fixed-pitch fonts and changes nothing but their size in points.
 */
#include "platform/ui/Fonts.h"

#include <QFontDatabase>

namespace platform {

QFont SansFont(int pointSize) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSize(pointSize);
    return f;
}

QFont MonoFont(int pointSize) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(pointSize);
    return f;
}

} // namespace platform
