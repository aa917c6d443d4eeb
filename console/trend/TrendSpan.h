#pragma once

#include <vector>

namespace console {

// How many seconds of the latest values the live plot shows: 10 to 300.
class TrendSpan {
public:
    static constexpr double kShortest = 10;
    static constexpr double kLongest = 300;

    // The spans offered to the user, shortest first.
    static const std::vector<int>& Choices();

    double Seconds() const { return seconds_; }
    // Keeps the span within kShortest and kLongest.
    void Set(double seconds);
    // The plot's time axis runs from -Seconds() to 0, now.
    double Start() const { return -seconds_; }

private:
    double seconds_ = 60;
};

} // namespace console
