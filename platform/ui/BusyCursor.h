#pragma once

namespace platform {

// Shows the hourglass while it lives; nests.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Serves the window messages that are waiting, so windows stay responsive during long work.
void ProcessMessages();

} // namespace platform
