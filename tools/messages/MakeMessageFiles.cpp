// Writes the message files English.dvl and Italiano.dvl: make_message_files <folder>
#include "tools/messages/MessageCatalog.h"

#include <exception>
#include <iostream>

using namespace console;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_message_files <folder>\n";
        return 2;
    }
    // An exception ends the run with status 1; if the second language fails, the first file has
    // already been saved.
    try {
        for (const Language language : {Language::English, Language::Italiano}) {
            // A new document per language, as FillMessageFile adds to what it is given and would
            // otherwise append to the first language's records.
            AppCfg doc;
            FillMessageFile(doc, language);
            doc.Save(std::string(argv[1]) + "/" + MessageFileName(language), kMessageDocumentName,
                     true);
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
