#include "console/trend/TrendBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace console {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Buckets are a power of two of seconds, so a column whose width is a multiple of one is
// made of whole buckets.
constexpr double kFinestBucket = 1.0 / 1024;
constexpr std::size_t kFirstRoom = 1024;

std::size_t RowBytes(int quantities) {
    return sizeof(double) + sizeof(char) + sizeof(double) * static_cast<std::size_t>(quantities);
}

std::size_t RowsFor(double keep, double bucket) {
    // Both ends of the time kept may fall inside a bucket.
    return TrendBuffer::kPerBucket * (static_cast<std::size_t>(std::ceil(keep / bucket)) + 2);
}

} // namespace

TrendBuffer::TrendBuffer(int quantities, double keepSeconds)
    : quantities_(quantities < 0 ? 0 : quantities),
      keep_(std::isnan(keepSeconds) || keepSeconds < 0 ? 0 : keepSeconds), bucket_(kFinestBucket) {
    const std::size_t rowBytes = RowBytes(quantities_);
    while (RowsFor(keep_, bucket_) * rowBytes > kBudget)
        bucket_ *= 2;
    maxRows_ = RowsFor(keep_, bucket_);
    const auto count = static_cast<std::size_t>(quantities_);
    low_.assign(count, kNaN);
    lowTime_.assign(count, 0);
    high_.assign(count, kNaN);
    highTime_.assign(count, 0);
}

void TrendBuffer::Add(double time, const std::vector<double>& values) {
    bool starts = broken_ || size_ == 0;
    if (!starts) {
        const double gap = time - Latest();
        const double period = Period();
        if (!std::isnan(period) && gap > kGapPeriods * period) {
            starts = true;
        } else {
            gaps_[gapCount_ % gaps_.size()] = gap;
            ++gapCount_;
        }
    }
    broken_ = false;
    const long index = static_cast<long>(std::floor(time / bucket_));
    // A run begins a bucket of its own: no row of a bucket joins two runs.
    if (!starts && open_ && index == openIndex_ && openRows_ == kPerBucket) {
        Merge(time, values);
    } else {
        if (starts || !open_ || index != openIndex_) {
            open_ = true;
            openIndex_ = index;
            openFirst_ = dropped_ + size_;
            openRows_ = 0;
            merged_ = false;
        }
        Append(time, starts, values);
        ++openRows_;
    }
    while (size_ > 0 && Time(0) < time - keep_) {
        head_ = Slot(1);
        --size_;
        ++dropped_;
    }
    if (open_ && openFirst_ < dropped_)
        open_ = false;
}

void TrendBuffer::Append(double time, bool starts, const std::vector<double>& values) {
    if (size_ == capacity_) {
        if (capacity_ < maxRows_) {
            Grow();
        } else {
            // Only runs broken again and again fill every bucket's room: the oldest row goes.
            head_ = Slot(1);
            --size_;
            ++dropped_;
        }
    }
    const std::size_t slot = Slot(size_);
    times_[slot] = time;
    starts_[slot] = starts ? 1 : 0;
    const auto count = static_cast<std::size_t>(quantities_);
    for (std::size_t q = 0; q < count; ++q)
        values_[slot * count + q] = q < values.size() ? values[q] : kNaN;
    ++size_;
}

void TrendBuffer::Grow() {
    const std::size_t capacity = std::min(std::max(capacity_ * 2, kFirstRoom), maxRows_);
    const auto count = static_cast<std::size_t>(quantities_);
    std::vector<double> times(capacity);
    std::vector<char> starts(capacity);
    std::vector<double> values(capacity * count);
    for (std::size_t i = 0; i < size_; ++i) {
        const std::size_t slot = Slot(i);
        times[i] = times_[slot];
        starts[i] = starts_[slot];
        std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(slot * count), count,
                    values.begin() + static_cast<std::ptrdiff_t>(i * count));
    }
    times_ = std::move(times);
    starts_ = std::move(starts);
    values_ = std::move(values);
    capacity_ = capacity;
    head_ = 0;
}

void TrendBuffer::Consider(std::size_t q, double time, double value) {
    if (std::isnan(value))
        return;
    if (std::isnan(low_[q]) || value < low_[q]) {
        low_[q] = value;
        lowTime_[q] = time;
    }
    if (std::isnan(high_[q]) || value > high_[q]) {
        high_[q] = value;
        highTime_[q] = time;
    }
}

void TrendBuffer::Merge(double time, const std::vector<double>& values) {
    const std::size_t first = openFirst_ - dropped_;
    const std::size_t a = Slot(first + 1), b = Slot(first + 2), last = Slot(first + 3);
    const auto count = static_cast<std::size_t>(quantities_);
    if (!merged_) {
        std::fill(low_.begin(), low_.end(), kNaN);
        std::fill(high_.begin(), high_.end(), kNaN);
        for (std::size_t slot : {a, b})
            for (std::size_t q = 0; q < count; ++q)
                Consider(q, times_[slot], values_[slot * count + q]);
        merged_ = true;
    }
    // The last frame so far is one of those between now.
    for (std::size_t q = 0; q < count; ++q)
        Consider(q, times_[last], values_[last * count + q]);
    for (std::size_t q = 0; q < count; ++q) {
        const bool lowFirst = lowTime_[q] <= highTime_[q];
        values_[a * count + q] = lowFirst ? low_[q] : high_[q];
        values_[b * count + q] = lowFirst ? high_[q] : low_[q];
        values_[last * count + q] = q < values.size() ? values[q] : kNaN;
    }
    times_[last] = time;
}

void TrendBuffer::Clear() {
    dropped_ += size_;
    size_ = 0;
    head_ = 0;
    open_ = false;
    broken_ = true;
}

double TrendBuffer::Latest() const {
    return size_ == 0 ? kNaN : Time(size_ - 1);
}

double TrendBuffer::Period() const {
    const std::size_t count = std::min(gapCount_, gaps_.size());
    if (count == 0)
        return kNaN;
    std::array<double, 15> gaps = gaps_;
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(count / 2);
    std::nth_element(gaps.begin(), middle, gaps.begin() + static_cast<std::ptrdiff_t>(count));
    return *middle;
}

std::size_t TrendBuffer::Bytes() const {
    return times_.capacity() * sizeof(double) + starts_.capacity() * sizeof(char) +
           values_.capacity() * sizeof(double) + 4 * low_.capacity() * sizeof(double);
}

} // namespace console
