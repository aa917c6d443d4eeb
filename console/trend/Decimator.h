#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace console {

struct PlotPoint {
    double t;
    double v;
};

// What is drawn of a long run of samples: a plot cannot show more than a few points per pixel
// column, so each column keeps only its lowest and its highest value, in the order they came;
// a run that has no more than two samples per column is drawn as it is.
class Decimator {
public:
    // The samples [first, last), where time(i) rises with i, seen over t0..t1 on `columns`
    // pixel columns. A value that is not a number leaves a gap and is not drawn.
    template <class TimeAt, class ValueAt>
    static void MinMax(TimeAt time, ValueAt value, std::size_t first, std::size_t last, double t0,
                       double t1, int columns, std::vector<PlotPoint>& out) {
        if (DrawnAsItIs(time, value, first, last, t0, t1, columns, out))
            return;
        const double width = (t1 - t0) / columns;
        std::size_t i = first;
        while (i < last) {
            // The column of sample i ends at the next multiple of the column width.
            double end = t0 + (std::floor((time(i) - t0) / width) + 1) * width;
            // Rounding must not leave a sample before the end of its own column.
            if (!(end > time(i)))
                end = std::nextafter(time(i), HUGE_VAL);
            std::size_t low = last, high = last;
            double lowValue = 0, highValue = 0;
            for (; i < last; ++i) {
                const double t = time(i);
                if (t >= end)
                    break;
                const double v = value(i);
                if (std::isnan(v))
                    continue;
                if (low == last || v < lowValue) {
                    low = i;
                    lowValue = v;
                }
                if (high == last || v > highValue) {
                    high = i;
                    highValue = v;
                }
            }
            if (low == last)
                continue;
            if (low == high) {
                out.push_back({time(low), lowValue});
            } else if (low < high) {
                out.push_back({time(low), lowValue});
                out.push_back({time(high), highValue});
            } else {
                out.push_back({time(high), highValue});
                out.push_back({time(low), lowValue});
            }
        }
    }

    // The same drawing from a source that tells the extremes of any run of samples at once
    // (`extremes(i, j)`: the first sample of the lowest and the first of the highest value among
    // [i, j), or {j, j} when none is a number), so that it costs the pixel columns, not the
    // samples: each column's samples are found by their times.
    template <class TimeAt, class ValueAt, class Extremes>
    static void MinMaxOf(TimeAt time, ValueAt value, Extremes extremes, std::size_t first,
                         std::size_t last, double t0, double t1, int columns,
                         std::vector<PlotPoint>& out) {
        if (DrawnAsItIs(time, value, first, last, t0, t1, columns, out))
            return;
        const double width = (t1 - t0) / columns;
        for (std::size_t i = first; i < last;) {
            double end = t0 + (std::floor((time(i) - t0) / width) + 1) * width;
            if (!(end > time(i)))
                end = std::nextafter(time(i), HUGE_VAL);
            const std::size_t next = LowerBound(time, i + 1, last, end);
            const auto [low, high] = extremes(i, next);
            i = next;
            if (low >= next)
                continue;
            if (low == high) {
                out.push_back({time(low), value(low)});
            } else if (low < high) {
                out.push_back({time(low), value(low)});
                out.push_back({time(high), value(high)});
            } else {
                out.push_back({time(high), value(high)});
                out.push_back({time(low), value(low)});
            }
        }
    }

    // The index of the first sample whose time is not below t, in [first, last).
    template <class TimeAt>
    static std::size_t LowerBound(TimeAt time, std::size_t first, std::size_t last, double t) {
        while (first < last) {
            const std::size_t middle = first + (last - first) / 2;
            if (time(middle) < t)
                first = middle + 1;
            else
                last = middle;
        }
        return first;
    }

    // The sample nearest to time t among [first, last), or `last` when there is none.
    template <class TimeAt>
    static std::size_t Nearest(TimeAt time, std::size_t first, std::size_t last, double t) {
        if (first >= last)
            return last;
        const std::size_t after = LowerBound(time, first, last, t);
        if (after == last)
            return last - 1;
        if (after == first)
            return first;
        return t - time(after - 1) <= time(after) - t ? after - 1 : after;
    }

    // The sample nearest to time t where a line is drawn at t: between two neighbouring
    // samples of [first, last) that one run joins (startsRun(i): nothing is drawn from sample
    // i - 1 to sample i). `last` where no line is drawn, beyond the ends and across a break.
    template <class TimeAt, class StartsRun>
    static std::size_t OnLine(TimeAt time, StartsRun startsRun, std::size_t first, std::size_t last,
                              double t) {
        const std::size_t after = LowerBound(time, first, last, t);
        if (after == last)
            return last;
        if (time(after) == t) {
            const bool fromBefore = after > first && !startsRun(after);
            const bool toNext = after + 1 < last && !startsRun(after + 1);
            return fromBefore || toNext ? after : last;
        }
        if (after == first || startsRun(after))
            return last;
        return t - time(after - 1) <= time(after) - t ? after - 1 : after;
    }

private:
    // Whether the run is drawn as it is (no samples, no more than two a column, or no time span),
    // and if so its points; `columns` is at least 1 after it.
    template <class TimeAt, class ValueAt>
    static bool DrawnAsItIs(TimeAt time, ValueAt value, std::size_t first, std::size_t last,
                            double t0, double t1, int& columns, std::vector<PlotPoint>& out) {
        out.clear();
        if (last <= first)
            return true;
        if (columns < 1)
            columns = 1;
        if (last - first > 2 * static_cast<std::size_t>(columns) && t1 > t0)
            return false;
        for (std::size_t i = first; i < last; ++i)
            if (const double v = value(i); !std::isnan(v))
                out.push_back({time(i), v});
        return true;
    }
};

} // namespace console
