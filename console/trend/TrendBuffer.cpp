#include "console/trend/TrendBuffer.h"

#include <cmath>
#include <limits>

namespace console {

TrendBuffer::TrendBuffer(int quantities, double keepSeconds)
    : quantities_(quantities < 0 ? 0 : quantities), keep_(keepSeconds) {}

void TrendBuffer::Add(double time, const std::vector<double>& values) {
    times_.push_back(time);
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
        times_.erase(times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(head_));
        values_.erase(values_.begin(),
                      values_.begin() + static_cast<std::ptrdiff_t>(head_ * quantities_));
        head_ = 0;
    }
}

void TrendBuffer::Clear() {
    dropped_ += Size();
    times_.clear();
    values_.clear();
    head_ = 0;
}

double TrendBuffer::Latest() const {
    return Size() == 0 ? std::numeric_limits<double>::quiet_NaN() : times_.back();
}

} // namespace console
