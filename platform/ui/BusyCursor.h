#pragma once

#include <optional>

class QWidget;

namespace platform {

// Shows the hourglass while it lives; nests.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The hourglass while it lives, if `window` is on the screen: before, no one sees it, and a
// start need not load its cursor.
class BusyWhileSeen {
public:
    explicit BusyWhileSeen(const QWidget& window);

private:
    std::optional<BusyCursor> busy_;
};

// Serves the window messages that are waiting, so windows stay responsive during long work.
void ProcessMessages();

} // namespace platform
