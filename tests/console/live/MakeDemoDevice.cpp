// Writes the sample console device file: make_demo_device <path>
#include "DemoDevice.h"

#include <exception>
#include <iostream>

using namespace platform;

// Exits with 2 for a wrong argument count, 1 when filling or saving raises an error, and 0 once
// the file is saved.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_demo_device <path>\n";
        return 2;
    }
    try {
        AppCfg doc;
        FillDemoDevice(doc);
        doc.Save(argv[1], kDemoDocumentName, true);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
