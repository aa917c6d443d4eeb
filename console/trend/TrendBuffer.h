#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <vector>

namespace console {

// The latest values of every quantity of the packet, each frame with its time (seconds on a
// monotonic clock); frames older than the longest span are let go as new ones come. Frames
// come in runs: a run ends at a stop, or where no frame came for more than kGapPeriods frame
// periods (a suspension, a stall), and no line may join two runs.
//
// However fast frames come, the buffer takes at most kBudget bytes: time is cut in buckets of
// Bucket() seconds (finer than a pixel column and than the wire's frame period, unless the
// quantities are so many that the bytes need wider ones), and a bucket keeps at most
// kPerBucket rows. Up to that many frames a row is a frame as it came; past it the bucket's
// rows are its first frame, each quantity's lowest and highest value of the frames between
// (in the order they came, at the times of the bucket's second and third frame) and its last
// frame. A plot of min and max per column draws the same from these rows as from the frames.
class TrendBuffer {
public:
    static constexpr double kGapPeriods = 3;
    static constexpr std::size_t kBudget = std::size_t{32} << 20;
    static constexpr std::size_t kPerBucket = 4;

    TrendBuffer(int quantities, double keepSeconds);

    int Quantities() const { return quantities_; }
    // One value per quantity, in packet order; NaN for one that could not be read.
    void Add(double time, const std::vector<double>& values);
    void Clear();
    // The run stopped: the next frame begins a run of its own, however soon it comes.
    void Break() { broken_ = true; }

    // Rows held, oldest first.
    std::size_t Size() const { return size_; }
    double Time(std::size_t i) const {
        const Place at = Locate(i);
        return chunks_[at.chunk].times[at.row];
    }
    double Value(int quantity, std::size_t i) const {
        const Place at = Locate(i);
        return chunks_[at.chunk].values[at.row * static_cast<std::size_t>(quantities_) +
                                        static_cast<std::size_t>(quantity)];
    }
    // Whether row i begins a run: nothing is drawn between it and the row before.
    bool StartsRun(std::size_t i) const {
        const Place at = Locate(i);
        return chunks_[at.chunk].starts[at.row] != 0;
    }
    // Rows let go since the start: row i held is row Dropped() + i of the run.
    std::size_t Dropped() const { return dropped_; }
    // Rows before this one (counted as Dropped() is) keep their values; the newest bucket's
    // later rows may still change as frames come into it.
    std::size_t Settled() const { return open_ ? openFirst_ + 1 : dropped_ + size_; }
    // Time of the newest frame; NaN when there is none.
    double Latest() const;
    // The usual time between two frames of a run (the median of the latest ones); NaN while
    // no two frames of a run came.
    double Period() const;

    double Bucket() const { return bucket_; }
    // Bytes taken by the rows' room.
    std::size_t Bytes() const;

private:
    // Rows are kept in chunks of the same size, so that room is taken and given back a chunk at
    // a time, never moved.
    struct Chunk {
        std::vector<double> times;
        std::vector<char> starts;
        std::vector<double> values;
    };
    struct Place {
        std::size_t chunk;
        std::size_t row;
    };
    Place Locate(std::size_t i) const {
        const std::size_t at = head_ + i;
        return {at / chunkRows_, at % chunkRows_};
    }
    double& TimeAt(std::size_t i) {
        const Place at = Locate(i);
        return chunks_[at.chunk].times[at.row];
    }
    double* ValuesAt(std::size_t i) {
        const Place at = Locate(i);
        return chunks_[at.chunk].values.data() + at.row * static_cast<std::size_t>(quantities_);
    }
    void DropOldest();
    void Append(double time, bool starts, const std::vector<double>& values);
    void Merge(double time, const std::vector<double>& values);
    void Consider(std::size_t q, double time, double value);

    int quantities_;
    double keep_;
    double bucket_;
    // The most rows held: room for kPerBucket in every bucket of the time kept.
    std::size_t maxRows_;
    std::size_t chunkRows_;
    // The oldest row is row head_ of the first chunk.
    std::deque<Chunk> chunks_;
    // A chunk given back, kept for the next one needed.
    std::vector<Chunk> spare_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    std::size_t dropped_ = 0;
    bool broken_ = true;
    // The newest bucket: its index in time, its first row (counted as Dropped() is), its rows,
    // and once merged the lowest and highest value of each quantity between its first and last
    // frame, with their times.
    bool open_ = false;
    long openIndex_ = 0;
    std::size_t openFirst_ = 0;
    std::size_t openRows_ = 0;
    bool merged_ = false;
    std::vector<double> low_, lowTime_, high_, highTime_;
    // The latest gaps within runs, oldest overwritten first.
    std::array<double, 15> gaps_{};
    std::size_t gapCount_ = 0;
};

} // namespace console
