#pragma once

#include "platform/serial/TimeScale.h"

#include <cstdlib>
#include <optional>
#include <string>

// Ports opened while it lives, here and in the programs a test starts, wait out their total
// time-outs `factor` times as long; what the environment held before comes back at the end.
// Make it before the test's threads start: the environment is the process's own.
class ShorterTimeouts {
public:
    explicit ShorterTimeouts(const char* factor = "0.1") {
        if (const char* was = std::getenv(platform::TimeScale::kVariable))
            previous_ = was;
        ::setenv(platform::TimeScale::kVariable, factor, 1);
    }
    ~ShorterTimeouts() {
        if (previous_)
            ::setenv(platform::TimeScale::kVariable, previous_->c_str(), 1);
        else
            ::unsetenv(platform::TimeScale::kVariable);
    }
    ShorterTimeouts(const ShorterTimeouts&) = delete;
    ShorterTimeouts& operator=(const ShorterTimeouts&) = delete;

private:
    std::optional<std::string> previous_;
};
