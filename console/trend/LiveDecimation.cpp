/*
 * Reduces the buffer's frames to a lowest and a highest point per time column and series, and
 * hands these out for drawing. Reset must set the width and the quantities first; Update then
 * folds new frames into the newest column or starts another, and drops old columns at the front.
 * Points and Split only read the columns, so they show what the last Update left.
 */
#include "console/trend/LiveDecimation.h"

#include "console/trend/TrendBuffer.h"

#include <cmath>

namespace console {

void LiveDecimation::Reset(double width, const std::vector<int>& quantities) {
    width_ = width > 0 ? width : 1;
    quantities_ = quantities;
    columns_.assign(quantities.size(), {});
    next_ = 0;
}

void LiveDecimation::Update(const TrendBuffer& buffer, double oldest) {
    const std::size_t dropped = buffer.Dropped();
    // next_ counts frames of the whole run, the buffer counts from its oldest held one: with next_
    // at 120 and 50 dropped, reading resumes at 70. Frames dropped before they were seen are
    // passed over.
    std::size_t i = next_ > dropped ? next_ - dropped : 0;
    for (; i < buffer.Size(); ++i) {
        const double t = buffer.Time(i);
        // With a width of 0.5 s, a frame at 1.3 s goes to column 2, which covers 1.0 to 1.5 s.
        const long index = static_cast<long>(std::floor(t / width_));
        for (std::size_t s = 0; s < quantities_.size(); ++s) {
            const double v = buffer.Value(quantities_[s], i);
            if (std::isnan(v))
                continue;
            std::deque<Column>& columns = columns_[s];
            if (columns.empty() || columns.back().index != index) {
                columns.push_back({index, {t, v}, {t, v}});
                continue;
            }
            Column& column = columns.back();
            if (v < column.low.v)
                column.low = {t, v};
            if (v > column.high.v)
                column.high = {t, v};
        }
    }
    next_ = dropped + buffer.Size();
    const long first = static_cast<long>(std::floor(oldest / width_));
    // The column that holds `oldest` itself stays, as only lower indexes go.
    for (std::deque<Column>& columns : columns_)
        while (!columns.empty() && columns.front().index < first)
            columns.pop_front();
}

namespace {

void AddColumn(const PlotPoint& low, const PlotPoint& high, double from, double to, double shift,
               std::vector<PlotPoint>& out) {
    const bool lowFirst = low.t <= high.t;
    const PlotPoint& a = lowFirst ? low : high;
    const PlotPoint& b = lowFirst ? high : low;
    if (a.t >= from && a.t <= to)
        out.push_back({a.t + shift, a.v});
    // A column whose low and high are the same frame gives one point, not two.
    if (b.t != a.t && b.t >= from && b.t <= to)
        out.push_back({b.t + shift, b.v});
}

} // namespace

void LiveDecimation::Points(std::size_t s, double from, double to, double shift,
                            std::vector<PlotPoint>& out) const {
    out.clear();
    if (s >= columns_.size())
        return;
    for (const Column& column : columns_[s])
        AddColumn(column.low, column.high, from, to, shift, out);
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
            AddColumn(columns[k].low, columns[k].high, from, to, shift, complete);
        if (!complete.empty())
            open.push_back(complete.back());
    } else {
        // The last point of the columns before: the later of the previous column's two.
        for (std::size_t k = columns.size() - 1; k-- > 0 && open.empty();) {
            std::vector<PlotPoint> before;
            AddColumn(columns[k].low, columns[k].high, from, to, shift, before);
            if (!before.empty())
                open.push_back(before.back());
        }
    }
    // Read before the newest column is added, or that column's own points would count as a link.
    const bool linked = !open.empty();
    AddColumn(columns.back().low, columns.back().high, from, to, shift, open);
    return linked;
}

} // namespace console
