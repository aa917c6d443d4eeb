#include "console/trend/TrendBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace console {

TrendBuffer::TrendBuffer(int quantities, double keepSeconds)
    : quantities_(quantities < 0 ? 0 : quantities), keep_(keepSeconds) {}

void TrendBuffer::Add(double time, const std::vector<double>& values) {
    bool starts = broken_ || Size() == 0;
    if (!starts) {
        const double gap = time - times_.back();
        const double period = Period();
        if (!std::isnan(period) && gap > kGapPeriods * period) {
            starts = true;
        } else {
            gaps_[gapCount_ % gaps_.size()] = gap;
            ++gapCount_;
        }
    }
    broken_ = false;
    times_.push_back(time);
    starts_.push_back(starts ? 1 : 0);
    for (int q = 0; q < quantities_; ++q)
        values_.push_back(static_cast<std::size_t>(q) < values.size()
                              ? values[static_cast<std::size_t>(q)]
                              : std::numeric_limits<double>::quiet_NaN());
    while (head_ < times_.size() && times_[head_] < time - keep_) {
        ++head_;
        ++dropped_;
    }
    // Frames let go are dropped in one move once they are half of what is held, so a frame
    // costs a constant time on average.
    if (head_ > 1024 && head_ * 2 > times_.size()) {
        const auto head = static_cast<std::ptrdiff_t>(head_);
        times_.erase(times_.begin(), times_.begin() + head);
        starts_.erase(starts_.begin(), starts_.begin() + head);
        values_.erase(values_.begin(),
                      values_.begin() + static_cast<std::ptrdiff_t>(head_ * quantities_));
        head_ = 0;
    }
}

void TrendBuffer::Clear() {
    dropped_ += Size();
    times_.clear();
    values_.clear();
    starts_.clear();
    head_ = 0;
    broken_ = true;
}

double TrendBuffer::Latest() const {
    return Size() == 0 ? std::numeric_limits<double>::quiet_NaN() : times_.back();
}

double TrendBuffer::Period() const {
    const std::size_t count = std::min(gapCount_, gaps_.size());
    if (count == 0)
        return std::numeric_limits<double>::quiet_NaN();
    std::array<double, 15> gaps = gaps_;
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(count / 2);
    std::nth_element(gaps.begin(), middle, gaps.begin() + static_cast<std::ptrdiff_t>(count));
    return *middle;
}

} // namespace console
