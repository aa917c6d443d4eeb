#include "console/trend/LiveDecimation.h"

#include "console/trend/TrendBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace console {

void LiveDecimation::Reset(double width, const std::vector<int>& quantities) {
    width_ = width > 0 ? width : 1;
    quantities_ = quantities;
    columns_.assign(quantities.size(), {});
    runBegins_.assign(quantities.size(), 1);
    next_ = 0;
    settled_ = 0;
}

void LiveDecimation::Update(const TrendBuffer& buffer, double oldest) {
    const std::size_t dropped = buffer.Dropped();
    // Rows that were not settled at the last update may have changed since: they are taken in
    // again. A value taken twice, or one that was a bucket's last before it became one of
    // those between, is still a value of its column.
    const std::size_t from = std::min(next_, settled_);
    std::size_t i = from > dropped ? from - dropped : 0;
    for (; i < buffer.Size(); ++i) {
        const double t = buffer.Time(i);
        const long index = static_cast<long>(std::floor(t / width_));
        const bool starts = buffer.StartsRun(i);
        for (std::size_t s = 0; s < quantities_.size(); ++s) {
            if (starts)
                runBegins_[s] = 1;
            const double v = buffer.Value(quantities_[s], i);
            if (std::isnan(v))
                continue;
            std::deque<Column>& columns = columns_[s];
            // A run that begins inside a column splits it: the two parts are not joined.
            if (columns.empty() || columns.back().index < index || runBegins_[s]) {
                columns.push_back({index, {t, v}, {t, v}, runBegins_[s] != 0});
                runBegins_[s] = 0;
                continue;
            }
            // A row taken in again may lie in a column before the newest.
            auto column = columns.rbegin();
            while (column != columns.rend() && column->index > index)
                ++column;
            if (column == columns.rend() || column->index != index)
                continue;
            if (v < column->low.v)
                column->low = {t, v};
            if (v > column->high.v)
                column->high = {t, v};
        }
    }
    next_ = dropped + buffer.Size();
    settled_ = buffer.Settled();
    const long first = static_cast<long>(std::floor(oldest / width_));
    for (std::deque<Column>& columns : columns_)
        while (!columns.empty() && columns.front().index < first)
            columns.pop_front();
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool Within(const PlotPoint& p, double from, double to) {
    return p.t >= from && p.t <= to;
}

// The column's points in the order they came; a column that begins a run is parted from
// whatever stands before it in `out` by a NaN.
template <class Column>
void AddColumn(const Column& column, double from, double to, double shift,
               std::vector<PlotPoint>& out) {
    const bool lowFirst = column.low.t <= column.high.t;
    const PlotPoint& a = lowFirst ? column.low : column.high;
    const PlotPoint& b = lowFirst ? column.high : column.low;
    const bool withA = Within(a, from, to);
    // A row that changed may give both at one time: both are drawn, one above the other.
    const bool withB = (b.t != a.t || b.v != a.v) && Within(b, from, to);
    if (!withA && !withB)
        return;
    if (column.startsRun && !out.empty() && !std::isnan(out.back().v)) {
        const double t = (withA ? a.t : b.t) + shift;
        out.push_back({t, kNaN});
    }
    if (withA)
        out.push_back({a.t + shift, a.v});
    if (withB)
        out.push_back({b.t + shift, b.v});
}

} // namespace

void LiveDecimation::Points(std::size_t s, double from, double to, double shift,
                            std::vector<PlotPoint>& out) const {
    out.clear();
    if (s >= columns_.size())
        return;
    for (const Column& column : columns_[s])
        AddColumn(column, from, to, shift, out);
}

bool LiveDecimation::Split(std::size_t s, double from, double to, double shift,
                           std::vector<PlotPoint>& complete, std::vector<PlotPoint>& open,
                           bool withComplete) const {
    complete.clear();
    open.clear();
    if (s >= columns_.size() || columns_[s].empty())
        return false;
    const std::deque<Column>& columns = columns_[s];
    if (withComplete) {
        for (std::size_t k = 0; k + 1 < columns.size(); ++k)
            AddColumn(columns[k], from, to, shift, complete);
        if (!complete.empty())
            open.push_back(complete.back());
    } else {
        // The last point of the columns before: the later of the previous column's two.
        for (std::size_t k = columns.size() - 1; k-- > 0 && open.empty();) {
            std::vector<PlotPoint> before;
            AddColumn(columns[k], from, to, shift, before);
            if (!before.empty())
                open.push_back(before.back());
        }
    }
    const bool linked = !open.empty();
    // When the newest column begins a run, a NaN parts it from the point before.
    AddColumn(columns.back(), from, to, shift, open);
    return linked;
}

} // namespace console
