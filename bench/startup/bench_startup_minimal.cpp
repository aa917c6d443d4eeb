// The reference window of the start-up figures: a QMainWindow with a menu and a status bar, at
// the size given (the measured program's window), shown and left to the event loop.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 800;
    const int height = argc > 2 ? std::atoi(argv[2]) : 600;
    QMainWindow window;
    window.menuBar()->addMenu("File")->addAction("Quit", &app, &QApplication::quit);
    window.statusBar()->showMessage("Ready");
    window.resize(width, height);
    window.show();
    return app.exec();
}
