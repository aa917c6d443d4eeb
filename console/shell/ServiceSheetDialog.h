#pragma once

#include <string>

namespace platform {
struct ProductionSettings;
}

namespace console {

class MessageList;

// Open > Service sheet...: asks for the engine number, finds its records in the store of
// `settings`, asks where the PDF goes (suggested in `startFolder`), writes it, and says in a box
// where it went or what went wrong.
class ServiceSheetDialog {
public:
    static void Run(const platform::ProductionSettings& settings, const MessageList& messages,
                    const std::string& startFolder);
};

} // namespace console
