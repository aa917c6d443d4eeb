// Renders an SVG icon as the PNG sizes an icon theme looks for: icon_png SVG SIZE OUT.png
// The windows draw the SVG themselves; menus, docks and software centres ask for pictures.
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: icon_png SVG SIZE OUT.png\n");
        return 2;
    }
    // No display is needed to render a picture.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int size = std::atoi(argv[2]);
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "svg");
    if (size <= 0 || !reader.canRead()) {
        std::fprintf(stderr, "icon_png: cannot read %s as SVG at %s px\n", argv[1], argv[2]);
        return 1;
    }
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "icon_png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
