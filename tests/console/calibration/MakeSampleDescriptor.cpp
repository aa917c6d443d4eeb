// Writes the sample calibration descriptor: make_sample_descriptor <path>
#include "DescriptorRows.h"
#include "SampleDescriptor.h"

#include <exception>
#include <iostream>

using namespace platform;

// Exits with 2 when the argument count is wrong, before anything is built, and with 1 when filling
// or saving throws a std::exception, whose text goes to std::cerr.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_sample_descriptor <path>\n";
        return 2;
    }
    try {
        AppCfg doc;
        FillSampleDescriptor(doc);
        doc.Save(argv[1], descriptor_rows::kDocumentName, true);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
