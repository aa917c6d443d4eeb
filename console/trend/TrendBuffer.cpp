/*
 * Keeps timed rows of values in chunks of equal size and thins them as they arrive, so that memory
 * stays bounded however fast frames come. Add decides whether a frame begins a run, then appends
 * it as a row or, once the newest bucket holds four rows, merges it into that bucket, and last
 * lets go of rows too old to keep. Rows are addressed by position from head_, but openFirst_ is
 * counted as dropped_ plus position, so it outlives the dropping of older rows.
 */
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
constexpr std::size_t kChunkBytes = std::size_t{256} << 10;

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
    // With 10 quantities a row takes 8 + 1 + 80 = 89 bytes, so a chunk has 262144 / 89 = 2945
    // rows.
    chunkRows_ = std::max<std::size_t>(16, kChunkBytes / rowBytes);
    // The rows' chunks, one only partly used at either end, and a spare one.
    auto bytes = [&](double bucket) {
        return (RowsFor(keep_, bucket) / chunkRows_ + 3) * chunkRows_ * rowBytes;
    };
    // For 10 quantities kept 300 seconds, buckets of 1/1024 s would need 420 chunks and 1/512 s
    // 211, both over the budget; 1/256 s needs 107, about 28 million bytes, and is taken.
    while (bytes(bucket_) > kBudget)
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
        // With a usual gap of 10 ms, one over 30 ms begins a run. That gap is not stored, so a
        // stall cannot shift the median. While no gap is known, the first is accepted whatever its
        // length.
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
            // Append may drop the oldest row first, but that moves one from size_ to dropped_, so
            // the sum stays right.
            openFirst_ = dropped_ + size_;
            openRows_ = 0;
            merged_ = false;
        }
        Append(time, starts, values);
        ++openRows_;
    }
    while (size_ > 0 && Time(0) < time - keep_)
        DropOldest();
    // Merge computes openFirst_ - dropped_, which would wrap below zero once the bucket's first
    // row is gone.
    if (open_ && openFirst_ < dropped_)
        open_ = false;
}

void TrendBuffer::DropOldest() {
    ++head_;
    --size_;
    ++dropped_;
    if (head_ == chunkRows_ || size_ == 0) {
        if (spare_.empty())
            spare_.push_back(std::move(chunks_.front()));
        chunks_.pop_front();
        head_ = 0;
        if (size_ == 0)
            chunks_.clear();
    }
}

void TrendBuffer::Append(double time, bool starts, const std::vector<double>& values) {
    // Only runs broken again and again fill every bucket's room: then the oldest row goes.
    if (size_ == maxRows_)
        DropOldest();
    const Place at = Locate(size_);
    if (at.chunk == chunks_.size()) {
        if (spare_.empty()) {
            chunks_.push_back(
                {std::vector<double>(chunkRows_), std::vector<char>(chunkRows_),
                 std::vector<double>(chunkRows_ * static_cast<std::size_t>(quantities_))});
        } else {
            chunks_.push_back(std::move(spare_.back()));
            spare_.pop_back();
        }
    }
    Chunk& chunk = chunks_[at.chunk];
    chunk.times[at.row] = time;
    chunk.starts[at.row] = starts ? 1 : 0;
    const auto count = static_cast<std::size_t>(quantities_);
    double* row = chunk.values.data() + at.row * count;
    // A reused chunk still holds old rows, so each value is overwritten, with NaN where the frame
    // brought too few.
    for (std::size_t q = 0; q < count; ++q)
        row[q] = q < values.size() ? values[q] : kNaN;
    ++size_;
}

// NaN is passed over, and an equal value keeps the earlier time.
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

// Frames of 2, 5, 4 and 8 followed by 3 leave the rows 2, 4, 8, 3: the former last value 8 joins 5
// and 4, and the low 4 came before the high 8. The bucket's first row is not touched, which
// Settled() relies on.
void TrendBuffer::Merge(double time, const std::vector<double>& values) {
    const std::size_t first = openFirst_ - dropped_;
    double* a = ValuesAt(first + 1);
    double* b = ValuesAt(first + 2);
    double* last = ValuesAt(first + 3);
    double& lastTime = TimeAt(first + 3);
    const auto count = static_cast<std::size_t>(quantities_);
    if (!merged_) {
        std::fill(low_.begin(), low_.end(), kNaN);
        std::fill(high_.begin(), high_.end(), kNaN);
        for (std::size_t q = 0; q < count; ++q) {
            Consider(q, Time(first + 1), a[q]);
            Consider(q, Time(first + 2), b[q]);
        }
        merged_ = true;
    }
    // The last frame so far is one of those between now.
    for (std::size_t q = 0; q < count; ++q)
        Consider(q, lastTime, last[q]);
    for (std::size_t q = 0; q < count; ++q) {
        const bool lowFirst = lowTime_[q] <= highTime_[q];
        a[q] = lowFirst ? low_[q] : high_[q];
        b[q] = lowFirst ? high_[q] : low_[q];
        last[q] = q < values.size() ? values[q] : kNaN;
    }
    lastTime = time;
}

void TrendBuffer::Clear() {
    // Row numbers go on counting across a clear. gaps_ is kept too, so Period() still answers
    // afterwards.
    dropped_ += size_;
    size_ = 0;
    head_ = 0;
    chunks_.clear();
    spare_.clear();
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
    // nth_element reorders, so it gets a copy. Only the first `count` slots are filled; of 4 gaps
    // the third smallest is taken.
    std::array<double, 15> gaps = gaps_;
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(count / 2);
    std::nth_element(gaps.begin(), middle, gaps.begin() + static_cast<std::ptrdiff_t>(count));
    return *middle;
}

std::size_t TrendBuffer::Bytes() const {
    return (chunks_.size() + spare_.size()) * chunkRows_ * RowBytes(quantities_) +
           4 * low_.capacity() * sizeof(double);
}

} // namespace console
