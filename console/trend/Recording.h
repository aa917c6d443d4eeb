#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace console {

// A recording of the data logger read back: the .tut (a line per accepted frame) or the .med
// (a line per averaging period of 100 ms), its column names and its values, with a time per
// line. Values are read with either decimal separator, whatever the locale that wrote them.
class Recording {
public:
    enum class Kind { PerFrame, Averaged };
    static constexpr double kAveragingPeriod = 0.1;
    // Larger files are refused rather than read into memory.
    static constexpr std::size_t kLargestFile = 512u * 1024 * 1024;

    // Raises RecordingError naming the line that cannot be read.
    static Recording Read(const std::string& path);
    // The same from the file's bytes; a .tut unless `kind` says otherwise.
    static Recording Parse(const std::string& bytes, Kind kind);

    Kind Type() const { return kind_; }
    const std::vector<std::string>& Names() const { return names_; }
    int Columns() const { return static_cast<int>(names_.size()); }
    std::size_t Rows() const { return names_.empty() ? 0 : values_.size() / names_.size(); }
    double Value(int column, std::size_t row) const {
        return values_[row * names_.size() + static_cast<std::size_t>(column)];
    }

    // Seconds between two lines: the averaging period of a .med; for a .tut the frame period
    // estimated from the start time in the file's name and the time it was last written, when
    // both are known and make sense.
    std::optional<double> Period() const { return period_; }
    void SetPeriod(double seconds) { period_ = seconds; }
    double Time(std::size_t row) const { return static_cast<double>(row) * period_.value_or(0); }
    // The lines whose time lies within t0..t1: [first, last).
    std::pair<std::size_t, std::size_t> RowsWithin(double t0, double t1) const;

    // The frame period of a .tut of `rows` lines whose name tells its start and which was last
    // written at `endTime` (seconds since the epoch, local clock of the name).
    static std::optional<double> EstimatePeriod(const std::string& path, std::size_t rows,
                                                double endTime);

    // CSV of the lines [first, last) and the given columns, time first (seconds); values in
    // shortest exact form with '.' as decimal point. 0, or the system's error number.
    int WriteCsv(const std::string& path, std::size_t first, std::size_t last,
                 const std::vector<int>& columns, const std::string& timeHeader) const;
    std::string Csv(std::size_t first, std::size_t last, const std::vector<int>& columns,
                    const std::string& timeHeader) const;

private:
    Kind kind_ = Kind::PerFrame;
    std::vector<std::string> names_;
    std::vector<double> values_;
    std::optional<double> period_;
};

} // namespace console
