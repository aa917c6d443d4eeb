#pragma once

#include "console/trend/Decimator.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace console {

class TrendBuffer;

// The live plot's min/max columns, kept from one drawing to the next. The columns are fixed in
// the run's time (column k covers k×width to (k+1)×width), so a column once complete never
// changes: each drawing only adds the frames that came since the last one, instead of going
// over the whole span again at every frame. Where a run of frames ends (TrendBuffer::StartsRun)
// the points carry a NaN, at which the plot breaks its line.
class LiveDecimation {
public:
    // Columns of `width` seconds for the given quantities of the buffer; forgets all columns.
    void Reset(double width, const std::vector<int>& quantities);
    double Width() const { return width_; }
    // Columns of series s: a new one begins when a frame falls past the newest.
    std::size_t ColumnCount(std::size_t s) const {
        return s < columns_.size() ? columns_[s].size() : 0;
    }
    const std::vector<int>& Quantities() const { return quantities_; }

    // Takes in the buffer's rows not seen yet, and again those that were not settled at the
    // last update, and lets go of the columns that end before `oldest`.
    void Update(const TrendBuffer& buffer, double oldest);
    // The points of series s (the s-th quantity), oldest first, between `from` and `to`, each
    // column's lowest and highest in the order they came, with `shift` added to their times.
    void Points(std::size_t s, double from, double to, double shift,
                std::vector<PlotPoint>& out) const;
    // The same in two parts: the columns before the newest one, which no later frame changes,
    // and the newest one, joined to the last point before it.
    // Without `withComplete` only the newest column is made (and the last point before it).
    // True when `open` starts with that point from before (then a NaN when the newest column
    // begins a run).
    bool Split(std::size_t s, double from, double to, double shift,
               std::vector<PlotPoint>& complete, std::vector<PlotPoint>& open,
               bool withComplete = true) const;

private:
    struct Column {
        long index;
        PlotPoint low;
        PlotPoint high;
        // The first of a run: nothing joins it to the column before.
        bool startsRun;
    };

    double width_ = 1;
    std::vector<int> quantities_;
    std::vector<std::deque<Column>> columns_;
    // Per series: a run began since its last value (a value may be missing at its first frame).
    std::vector<char> runBegins_;
    // The run's number of the next frame to take in.
    std::size_t next_ = 0;
    // The buffer's first row that could still change, at the last update.
    std::size_t settled_ = 0;
};

} // namespace console
