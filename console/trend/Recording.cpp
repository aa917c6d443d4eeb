/*
 * Turns a tab-separated recording into names and a flat, row-by-row array of numbers, gives its
 * rows times, and writes chosen rows out as CSV. Read loads the whole file, leaves the text to
 * Parse and then, for a per-frame recording, asks EstimatePeriod for the seconds per row. Parse
 * throws RecordingError at the first line that does not fit, so a Recording it returns has a value
 * for every column of every row. RowsWithin and Csv build on the period, which may be missing.
 */
#include "console/trend/Recording.h"

#include "console/trend/RecordingError.h"
#include "platform/files/SafeFileWriter.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace console {

using namespace platform;

namespace {

using Cause = RecordingError::Cause;

// One field as a number: '.' or ',' as the decimal separator, blanks around it allowed.
bool ReadNumber(std::string_view field, double& value) {
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    if (field.empty() || field.size() > 64)
        return false;
    char text[64];
    std::size_t n = 0;
    bool separator = false;
    for (char c : field) {
        // Only the first separator may be a comma: "1,5" reads as 1.5, while "1,234.5" becomes
        // "1.234.5", which from_chars does not read to its end and which is therefore refused.
        if (c == ',' && !separator)
            c = '.';
        separator = separator || c == '.';
        text[n++] = c;
    }
    const auto [end, error] = std::from_chars(text, text + n, value);
    // from_chars also accepts "inf" and "nan"; isfinite keeps them out of the values.
    return error == std::errc() && end == text + n && std::isfinite(value);
}

// Cuts the first line off `rest` and returns it without its line end, be it "\n" or "\r\n"; both
// views point into the caller's bytes.
std::string_view NextLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The local time a recording's name tells: "_Data" + ddmmyyyy + hhnnss.
std::optional<std::time_t> StartTime(const std::string& path) {
    const std::string name = std::filesystem::path(path).stem().string();
    if (name.size() != 19 || name.compare(0, 5, "_Data") != 0)
        return std::nullopt;
    // With nothing but digits from here on, std::stoi below cannot throw.
    for (std::size_t i = 5; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
    auto number = [&](std::size_t at, std::size_t digits) {
        return std::stoi(name.substr(at, digits));
    };
    std::tm tm{};
    tm.tm_mday = number(5, 2);
    tm.tm_mon = number(7, 2) - 1;
    tm.tm_year = number(9, 4) - 1900;
    tm.tm_hour = number(13, 2);
    tm.tm_min = number(15, 2);
    tm.tm_sec = number(17, 2);
    // -1 lets mktime work out whether summer time applied on that date.
    tm.tm_isdst = -1;
    const std::time_t start = std::mktime(&tm);
    if (start == static_cast<std::time_t>(-1))
        return std::nullopt;
    return start;
}

// A text with a comma, a quote or a line break is put in quotes and its own quotes are doubled:
// a"b becomes "a""b".
void AppendCsvText(std::string& out, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void AppendNumber(std::string& out, double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

} // namespace

Recording Recording::Parse(const std::string& bytes, Kind kind) {
    Recording recording;
    recording.kind_ = kind;
    if (kind == Kind::Averaged)
        recording.period_ = kAveragingPeriod;
    std::string_view rest = bytes;
    std::string_view header = NextLine(rest);
    for (std::size_t at = 0; at < header.size();) {
        // Without a further tab the name runs to the end of the line; a tab at the very end adds
        // no empty name.
        const std::size_t tab = std::min(header.find('\t', at), header.size());
        recording.names_.emplace_back(header.substr(at, tab - at));
        at = tab + 1;
    }
    if (recording.names_.empty())
        throw RecordingError(Cause::Empty, 1, "");
    const std::size_t columns = recording.names_.size();
    recording.values_.reserve(bytes.size() / 4);
    std::size_t line = 1;
    while (!rest.empty()) {
        ++line;
        const std::string_view text = NextLine(rest);
        // The file ends with a line end: nothing after it is a line.
        if (rest.empty() && text.empty())
            break;
        std::size_t column = 0;
        for (std::size_t at = 0;; ++column) {
            const std::size_t tab = std::min(text.find('\t', at), text.size());
            if (column >= columns)
                throw RecordingError(Cause::LongLine, line, "");
            const std::string_view field = text.substr(at, tab - at);
            double value = 0;
            if (!ReadNumber(field, value)) {
                // An empty field at the end of the line means that values are missing, not
                // misspelt: with three columns, "1" and a tab make a short line.
                if (field.empty() && tab == text.size() && column + 1 < columns)
                    throw RecordingError(Cause::ShortLine, line, "");
                throw RecordingError(Cause::NotANumber, line, std::string(field));
            }
            recording.values_.push_back(value);
            if (tab == text.size())
                break;
            at = tab + 1;
        }
        if (column + 1 < columns)
            throw RecordingError(Cause::ShortLine, line, "");
    }
    recording.values_.shrink_to_fit();
    return recording;
}

Recording Recording::Read(const std::string& path) {
    const bool averaged = std::filesystem::path(path).extension().string().size() == 4 &&
                          (std::filesystem::path(path).extension() == ".med" ||
                           std::filesystem::path(path).extension() == ".MED");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw RecordingError(Cause::CannotRead, 0, "", errno);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure; both that and the size limit are checked before the memory is
    // taken.
    if (size < 0 || static_cast<std::uint64_t>(size) > kLargestFile)
        throw RecordingError(Cause::CannotRead, 0, "", EFBIG);
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), size))
        throw RecordingError(Cause::CannotRead, 0, "", EIO);
    Recording recording = Parse(bytes, averaged ? Kind::Averaged : Kind::PerFrame);
    if (!averaged) {
        // With an error code last_write_time does not throw: a recording whose write time cannot
        // be had is still returned, without a period.
        std::error_code error;
        const auto written = std::filesystem::last_write_time(path, error);
        if (!error) {
            const auto system = std::chrono::file_clock::to_sys(written);
            const double end = std::chrono::duration<double>(system.time_since_epoch()).count();
            recording.period_ = EstimatePeriod(path, recording.Rows(), end);
        }
    }
    return recording;
}

std::optional<double> Recording::EstimatePeriod(const std::string& path, std::size_t rows,
                                                double endTime) {
    const auto start = StartTime(path);
    if (!start || rows < 2)
        return std::nullopt;
    const double seconds = endTime - static_cast<double>(*start);
    // A start second is cut down to the second: a recording shorter than a few seconds, or
    // one whose file was touched a day later, tells no period worth having.
    if (seconds < 2 || seconds > 86400.0 * 2)
        return std::nullopt;
    // 1000 rows in 100 s give 0.1 s a row; a result outside 0.1 ms to 10 s is dropped.
    const double period = seconds / static_cast<double>(rows);
    if (period < 1e-4 || period > 10)
        return std::nullopt;
    return period;
}

std::pair<std::size_t, std::size_t> Recording::RowsWithin(double t0, double t1) const {
    const double period = period_.value_or(0);
    const std::size_t rows = Rows();
    if (!(period > 0) || rows == 0 || t1 < t0)
        return {0, 0};
    // The 1e-9 makes up for rounding: 0.3 / 0.1 comes out just below 3, and without it row 3 would
    // be lost at t1 = 0.3. From 0.25 to 0.5 s at 0.1 s a row this gives 3 and 6, so rows 3, 4 and
    // 5.
    const double first = std::ceil(t0 / period - 1e-9);
    const double last = std::floor(t1 / period + 1e-9) + 1;
    const auto clampRow = [rows](double row) {
        // Negative rows become 0 before the cast, as an unsigned type cannot hold them.
        return row <= 0 ? std::size_t{0} : std::min(rows, static_cast<std::size_t>(row));
    };
    return {clampRow(first), clampRow(last)};
}

// `columns` are indexes into the names and are not checked here; a `last` beyond the end is cut to
// the rows there are. Without a period each time is written as 0.
std::string Recording::Csv(std::size_t first, std::size_t last, const std::vector<int>& columns,
                           const std::string& timeHeader) const {
    std::string out;
    AppendCsvText(out, timeHeader);
    for (int c : columns) {
        out += ',';
        AppendCsvText(out, names_[static_cast<std::size_t>(c)]);
    }
    out += "\r\n";
    for (std::size_t row = first; row < last && row < Rows(); ++row) {
        AppendNumber(out, Time(row));
        for (int c : columns) {
            out += ',';
            AppendNumber(out, Value(c, row));
        }
        out += "\r\n";
    }
    return out;
}

int Recording::WriteCsv(const std::string& path, std::size_t first, std::size_t last,
                        const std::vector<int>& columns, const std::string& timeHeader) const {
    SafeFileWriter writer(path);
    // Commit runs only after the text was written. EIO stands in for a missing error number, as 0
    // would report success.
    if (!writer.Write(Csv(first, last, columns, timeHeader)) || !writer.Commit())
        return writer.Error() != 0 ? writer.Error() : EIO;
    return 0;
}

} // namespace console
