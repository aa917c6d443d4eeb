#pragma once

#include <cstddef>
#include <vector>

namespace console {

// The latest values of every quantity of the packet, each frame with its time (seconds on a
// monotonic clock); frames older than the longest span are let go as new ones come.
class TrendBuffer {
public:
    TrendBuffer(int quantities, double keepSeconds);

    int Quantities() const { return quantities_; }
    // One value per quantity, in packet order; NaN for one that could not be read.
    void Add(double time, const std::vector<double>& values);
    void Clear();

    // Frames held, oldest first.
    std::size_t Size() const { return times_.size() - head_; }
    double Time(std::size_t i) const { return times_[head_ + i]; }
    double Value(int quantity, std::size_t i) const {
        return values_[(head_ + i) * static_cast<std::size_t>(quantities_) +
                       static_cast<std::size_t>(quantity)];
    }
    // Frames let go since the start: frame i held is frame Dropped() + i of the run.
    std::size_t Dropped() const { return dropped_; }
    // Time of the newest frame; NaN when there is none.
    double Latest() const;

private:
    int quantities_;
    double keep_;
    std::size_t head_ = 0;
    std::size_t dropped_ = 0;
    std::vector<double> times_;
    std::vector<double> values_;
};

} // namespace console
