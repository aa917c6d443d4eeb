// The floor of the command figures: a Qt Core program that makes its application and ends.

#include <QCoreApplication>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    return 0;
}
