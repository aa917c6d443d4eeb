#pragma once

#include "platform/StopRequest.h"

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace platform {

// A window's stop requests (what StopSignals asks on INT, TERM and HUP), met in the window's
// thread: at the first one every box and dialog on show is closed, since none may wait for a
// click, and then the window's own stop runs, once.
class WindowStop : public QObject {
public:
    WindowStop(QObject* parent, std::function<void()> stop);

    StopRequest& Requests() { return requests_; }

private:
    void CloseModalsThenStop();

    StopRequest requests_;
    QSocketNotifier* notifier_;
    std::function<void()> stop_;
};

} // namespace platform
