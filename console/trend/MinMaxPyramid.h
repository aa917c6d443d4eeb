#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace console {

// The lowest and highest of a long run of values, kept for buckets of rows and for groups of
// buckets above them, so that the extremes of any range of rows cost a few dozen steps at any
// length: a drawing over a day asks as little as one over a minute.
template <class T> class MinMaxPyramid {
public:
    // Rows in a bottom bucket, and buckets in a group of each level above.
    static constexpr std::size_t kBucket = 64;
    static constexpr std::size_t kFanOut = 8;

    // `values`: anything with size() and [] that gives a T, as std::vector<T>.
    template <class Values> void Build(const Values& values) {
        low_.clear();
        high_.clear();
        size_.assign(1, 1);
        rows_ = values.size();
        std::size_t width = kBucket;
        while (rows_ > size_.back()) {
            std::vector<T> low, high;
            const std::size_t nodes = (rows_ + width - 1) / width;
            low.reserve(nodes);
            high.reserve(nodes);
            const std::size_t fan = low_.empty() ? kBucket : kFanOut;
            const std::size_t below = low_.empty() ? rows_ : low_.back().size();
            for (std::size_t n = 0; n < nodes; ++n) {
                const std::size_t from = n * fan;
                const std::size_t to = std::min(below, from + fan);
                T a, b;
                if (low_.empty()) {
                    a = b = values[from];
                    for (std::size_t i = from + 1; i < to; ++i) {
                        const T v = values[i];
                        a = std::min(a, v);
                        b = std::max(b, v);
                    }
                } else {
                    a = low_.back()[from];
                    b = high_.back()[from];
                    for (std::size_t i = from + 1; i < to; ++i) {
                        a = std::min(a, low_.back()[i]);
                        b = std::max(b, high_.back()[i]);
                    }
                }
                low.push_back(a);
                high.push_back(b);
            }
            low_.push_back(std::move(low));
            high_.push_back(std::move(high));
            size_.push_back(width);
            width *= kFanOut;
        }
    }

    // The first row of the lowest value and the first row of the highest among [first, last)
    // of the values it was built on; {last, last} for an empty range.
    template <class Values>
    std::pair<std::size_t, std::size_t> Extremes(const Values& values, std::size_t first,
                                                 std::size_t last) const {
        last = std::min(last, rows_);
        if (first >= last)
            return {last, last};
        Node low{0, first}, high{0, first};
        T lowValue = values[first], highValue = values[first];
        // Strictly: on a tie the earlier row stays.
        const auto take = [&](std::size_t level, std::size_t k, T a, T b) {
            if (a < lowValue) {
                lowValue = a;
                low = {level, k};
            }
            if (b > highValue) {
                highValue = b;
                high = {level, k};
            }
        };
        const auto run = [&](std::size_t level, std::size_t from, std::size_t to) {
            if (level == 0) {
                for (std::size_t k = from; k < to; ++k) {
                    const T v = values[k];
                    take(0, k, v, v);
                }
                return;
            }
            const T* lows = low_[level - 1].data();
            const T* highs = high_[level - 1].data();
            for (std::size_t k = from; k < to; ++k)
                take(level, k, lows[k], highs[k]);
        };
        // The range as whole nodes in row order, the largest that fit: up a level as soon as
        // a node of it starts and ends within the range, then down as the range's end nears.
        std::size_t level = 0;
        std::size_t at = first;
        while (level + 1 < size_.size()) {
            const std::size_t size = size_[level + 1];
            const std::size_t up = (at + size - 1) / size * size;
            if (up >= last || End(level + 1, up / size) > last)
                break;
            run(level, at / size_[level], up / size_[level]);
            at = up;
            ++level;
        }
        for (;;) {
            const std::size_t size = size_[level];
            std::size_t end = at + (last - at) / size * size;
            // The last node of the recording may be short.
            if (end < last && last == rows_)
                end = last;
            run(level, at / size, (end + size - 1) / size);
            at = end;
            if (at >= last)
                break;
            --level;
        }
        return {Row(values, low, lowValue, false), Row(values, high, highValue, true)};
    }

    std::size_t Bytes() const {
        std::size_t bytes = 0;
        for (std::size_t l = 0; l < low_.size(); ++l)
            bytes += (low_[l].capacity() + high_[l].capacity()) * sizeof(T);
        return bytes;
    }

private:
    struct Node {
        std::size_t level;
        std::size_t index;
    };

    std::size_t End(std::size_t level, std::size_t node) const {
        return std::min(rows_, (node + 1) * size_[level]);
    }
    template <class Values> T Low(const Values& values, std::size_t level, std::size_t node) const {
        return level == 0 ? values[node] : low_[level - 1][node];
    }
    template <class Values>
    T High(const Values& values, std::size_t level, std::size_t node) const {
        return level == 0 ? values[node] : high_[level - 1][node];
    }
    // Down from a node to the first row that holds its extreme `value`.
    template <class Values>
    std::size_t Row(const Values& values, Node node, T value, bool highest) const {
        while (node.level > 0) {
            const std::size_t below = node.level - 1;
            const std::size_t fan = size_[node.level] / size_[below];
            const std::size_t from = node.index * fan;
            const std::size_t to = std::min(from + fan, (rows_ + size_[below] - 1) / size_[below]);
            std::size_t child = from;
            while (child + 1 < to &&
                   (highest ? High(values, below, child) : Low(values, below, child)) != value)
                ++child;
            node = {below, child};
        }
        return node.index;
    }

    std::size_t rows_ = 0;
    // Rows a node of each level covers; level 0 is the rows themselves.
    std::vector<std::size_t> size_{1};
    std::vector<std::vector<T>> low_;
    std::vector<std::vector<T>> high_;
};

} // namespace console
