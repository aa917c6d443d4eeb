#pragma once

#include "console/trend/RecordingColumn.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace console {

// A recording of the data logger read back: the .tut (a line per accepted frame) or the .med
// (a line per averaging period of 100 ms), its column names and its values, with a time per
// line. Values are read with either decimal separator, whatever the locale that wrote them. The
// file is read in pieces into compact columns (RecordingColumn), so a day's recording takes
// about a quarter of its bytes.
class Recording {
public:
    enum class Kind { PerFrame, Averaged };
    // Where the time between two lines comes from.
    enum class Timing {
        // The logger's index beside the .tut: its frames and the time they took.
        Index,
        // The .med beside the .tut: its lines are 100 ms periods of the same run.
        Averages,
        // A .med itself.
        AveragingPeriod,
        // Given by the user.
        Given,
        // Not known: the time axis counts frames.
        Frames,
    };
    static constexpr double kAveragingPeriod = 0.1;
    // Bounds on what the viewer takes in, each refused before it costs more than 64 MB or a
    // second: the device file's quantities, the file's bytes and the values they hold, and the
    // length of one line. A day at 50 frames/s of 12 quantities is 52 million values in about
    // 400 MB.
    static constexpr int kMostColumns = 511;
    static constexpr std::size_t kLargestFile = 512u * 1024 * 1024;
    static constexpr std::size_t kMostValues = 64u * 1024 * 1024;
    static constexpr std::size_t kLongestLine = 1024 * 1024;
    // What the file is read by at a time.
    static constexpr std::size_t kPiece = 1024 * 1024;

    // Raises RecordingError naming the line that cannot be read. A .tut takes its period from
    // the index or the .med beside it.
    static Recording Read(const std::string& path);
    // The same from the file's bytes; a .tut unless `kind` says otherwise.
    static Recording Parse(const std::string& bytes, Kind kind);

    Kind Type() const { return kind_; }
    const std::vector<std::string>& Names() const { return names_; }
    int Columns() const { return static_cast<int>(names_.size()); }
    std::size_t Rows() const { return rows_; }
    double Value(int column, std::size_t row) const {
        return columns_[static_cast<std::size_t>(column)].Value(row);
    }
    // The digits after the decimal separator that the column's values were written with; -1
    // when some are in exponent form.
    int Decimals(int column) const { return columns_[static_cast<std::size_t>(column)].Decimals(); }
    // The first row of the column's lowest and the first of its highest value among the lines
    // [first, last), at the same cost whatever their number.
    std::pair<std::size_t, std::size_t> Extremes(int column, std::size_t first,
                                                 std::size_t last) const {
        return columns_[static_cast<std::size_t>(column)].Extremes(first, last);
    }
    const RecordingColumn& Column(int column) const {
        return columns_[static_cast<std::size_t>(column)];
    }

    // Seconds between two lines; none when the recording does not tell it.
    std::optional<double> Period() const { return period_; }
    Timing TimedBy() const { return timing_; }
    void SetPeriod(double seconds) {
        period_ = seconds;
        timing_ = Timing::Given;
    }
    // The line's time in seconds, or its frame number when the period is not known.
    double Time(std::size_t row) const { return static_cast<double>(row) * period_.value_or(1); }
    // The lines whose time lies within t0..t1: [first, last).
    std::pair<std::size_t, std::size_t> RowsWithin(double t0, double t1) const;

    // The frame period a logger's index tells ("frames N", "span_us M"), for a .tut of `rows`
    // lines; none when it tells none that fits.
    static std::optional<double> IndexPeriod(const std::string& index, std::size_t rows);
    // The frame period of a .tut of `rows` lines beside a .med of `averages` lines.
    static std::optional<double> AveragesPeriod(std::size_t averages, std::size_t rows);

    // CSV of the lines [first, last) and the given columns, time first: seconds rounded to the
    // millisecond, or the frame number when the period is not known; each value with the
    // decimals its recording had, '.' as decimal point.
    std::string Csv(std::size_t first, std::size_t last, const std::vector<int>& columns,
                    const std::string& timeHeader) const;
    // The same into a file, which replaces the file of that name whole; a symbolic link under
    // the name is refused (ELOOP), never followed. 0, or the system's error number.
    int WriteCsv(const std::string& path, std::size_t first, std::size_t last,
                 const std::vector<int>& columns, const std::string& timeHeader) const;
    // Why WriteCsv failed, for a message.
    static std::string WriteErrorText(int error);
    // The CSV name offered for a recording: its own name with ".csv".
    static std::string CsvName(const std::string& recordingPath);
    // A name typed without the ".csv" suffix gets it.
    static std::string WithCsvSuffix(const std::string& path);

private:
    friend class RecordingReader;

    static constexpr std::size_t kCsvChunk = 256 * 1024;
    // The CSV into `out`, handed to `flush` whenever it holds a chunk and at the end; false as
    // soon as `flush` is.
    bool WriteCsvTo(std::string& out, std::size_t first, std::size_t last,
                    const std::vector<int>& columns, const std::string& timeHeader,
                    const std::function<bool(std::string&)>& flush) const;

    Kind kind_ = Kind::PerFrame;
    std::vector<std::string> names_;
    std::vector<RecordingColumn> columns_;
    std::size_t rows_ = 0;
    std::optional<double> period_;
    Timing timing_ = Timing::Frames;
};

} // namespace console
