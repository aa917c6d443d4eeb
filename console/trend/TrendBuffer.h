#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace console {

// The latest values of every quantity of the packet, each frame with its time (seconds on a
// monotonic clock); frames older than the longest span are let go as new ones come. Frames
// come in runs: a run ends at a stop, or where no frame came for more than kGapPeriods frame
// periods (a suspension, a stall), and no line may join two runs.
class TrendBuffer {
public:
    static constexpr double kGapPeriods = 3;

    TrendBuffer(int quantities, double keepSeconds);

    int Quantities() const { return quantities_; }
    // One value per quantity, in packet order; NaN for one that could not be read.
    void Add(double time, const std::vector<double>& values);
    void Clear();
    // The run stopped: the next frame begins a run of its own, however soon it comes.
    void Break() { broken_ = true; }

    // Frames held, oldest first.
    std::size_t Size() const { return times_.size() - head_; }
    double Time(std::size_t i) const { return times_[head_ + i]; }
    double Value(int quantity, std::size_t i) const {
        return values_[(head_ + i) * static_cast<std::size_t>(quantities_) +
                       static_cast<std::size_t>(quantity)];
    }
    // Whether frame i begins a run: nothing is drawn between it and the frame before.
    bool StartsRun(std::size_t i) const { return starts_[head_ + i] != 0; }
    // Frames let go since the start: frame i held is frame Dropped() + i of the run.
    std::size_t Dropped() const { return dropped_; }
    // Time of the newest frame; NaN when there is none.
    double Latest() const;
    // The usual time between two frames of a run (the median of the latest ones); NaN while
    // no two frames of a run came.
    double Period() const;

private:
    int quantities_;
    double keep_;
    std::size_t head_ = 0;
    std::size_t dropped_ = 0;
    std::vector<double> times_;
    std::vector<double> values_;
    std::vector<char> starts_;
    bool broken_ = true;
    // The latest gaps within runs, oldest overwritten first.
    std::array<double, 15> gaps_{};
    std::size_t gapCount_ = 0;
};

} // namespace console
