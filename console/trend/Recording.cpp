/*
 * Turns tab-separated text, a header line and then one row of numbers a line, into columns, and
 * writes chosen columns and rows back out as CSV. A file is gone through twice: once to count its
 * line ends, then again in pieces through RecordingReader, which uses that count to check the
 * bounds and reserve room before it takes a value. For a per-frame recording, the time between
 * rows is then worked out from the files beside it, the .idx first and the .med if that gives
 * none. That period turns times into row numbers and row numbers into the CSV's time column.
 */
#include "console/trend/Recording.h"

#include "console/trend/RecordingError.h"
#include "platform/files/RegularFile.h"
#include "platform/files/SafeFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace console {

using namespace platform;

namespace {

using Cause = RecordingError::Cause;

// Cuts the next line off the front of `rest`. Without a line end the whole remainder is the line
// and `rest` becomes empty, which ends the caller's loop.
std::string_view NextLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// Turns a refusal by the file into the exception callers expect. A refusal other than a failed
// opening is reported as EINVAL.
void Refuse(const RegularFile& file) {
    if (file.Refused() == RegularFile::Refusal::CannotOpen)
        throw RecordingError(Cause::CannotRead, 0, "", file.Error());
    if (file.Refused() != RegularFile::Refusal::None)
        throw RecordingError(Cause::CannotRead, 0, "", EINVAL);
}

// The file in pieces, up to `limit` bytes, each handed to `take`; false when the file holds more.
template <class Take> bool ReadPieces(RegularFile& file, std::size_t limit, Take take) {
    std::vector<char> buffer(Recording::kPiece);
    std::size_t got = 0;
    while (got < limit) {
        // Asks for no more than is left of the limit, so `take` is handed at most `limit` bytes in
        // all.
        const ssize_t n = file.Read(buffer.data(), std::min(buffer.size(), limit - got));
        if (n < 0)
            throw RecordingError(Cause::CannotRead, 0, "", file.Error());
        if (n == 0)
            return true;
        take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        got += static_cast<std::size_t>(n);
    }
    // Reaching the limit does not tell whether the file ends there. One more byte is asked for, so
    // a file of exactly `limit` bytes still counts as whole.
    char probe;
    return file.Read(&probe, 1) == 0;
}

// A file's line ends within the first `limit` bytes, and the lines after the first.
struct LineCount {
    std::size_t ends = 0;
    bool whole = true;
    bool endsWithLineEnd = true;
    // A last line without a line end counts too: "h\n1\n2" has 2 ends, so 2 - 1 + 1 = 2 lines,
    // while "h\n1\n" gives 2 - 1 + 0 = 1.
    std::size_t LinesAfterFirst() const { return ends == 0 ? 0 : ends - 1 + !endsWithLineEnd; }
};

LineCount CountLines(RegularFile& file, std::size_t limit) {
    LineCount count;
    count.whole = ReadPieces(file, limit, [&count](std::string_view piece) {
        count.ends += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
        // ReadPieces hands over no empty piece, so back() is valid here. The last piece read
        // decides the final value.
        count.endsWithLineEnd = piece.back() == '\n';
    });
    return count;
}

// The path with another extension in the same case as its own (".tut" -> ".med", ".TUT" ->
// ".MED").
std::string Beside(const std::string& path, const std::string& extension) {
    const std::filesystem::path p(path);
    const std::string own = p.extension().string();
    // The first letter after the dot decides the case of the whole new extension.
    const bool upper = own.size() > 1 && std::isupper(static_cast<unsigned char>(own[1]));
    std::string ext = extension;
    if (upper)
        for (char& c : ext)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return (p.parent_path() / p.stem()).string() + ext;
}

// `lower` must be in lower case and include the dot, since just the path's own extension is folded
// before the comparison.
bool HasExtension(const std::string& path, const char* lower) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == lower;
}

// Text with a comma, quote or line break is put in quotes and its own quotes are doubled, so that
// it stays one field: a"b,c becomes "a""b,c".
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

// Negative `decimals` gives the shortest text that reads back as the same double. std::to_chars
// ignores the locale, so the decimal point cannot turn into a comma and split the CSV field.
void AppendNumber(std::string& out, double value, int decimals) {
    // The largest double has 309 digits before the point in fixed form, which leaves room for a
    // sign, the point and dozens of decimals.
    char text[400];
    const auto result = decimals < 0 ? std::to_chars(text, text + sizeof text, value)
                                     : std::to_chars(text, text + sizeof text, value,
                                                     std::chars_format::fixed, decimals);
    out.append(text, result.ptr);
}

} // namespace

// The lines of a recording as they come, in pieces of any size: a line may cross pieces.
class RecordingReader {
public:
    // `lines`: the lines after the header, as counted before.
    RecordingReader(Recording::Kind kind, std::size_t lines) : lines_(lines) {
        recording_.kind_ = kind;
        if (kind == Recording::Kind::Averaged) {
            recording_.period_ = Recording::kAveragingPeriod;
            recording_.timing_ = Recording::Timing::AveragingPeriod;
        }
    }

    // Splits the piece at its line ends. A line that lies whole within the piece is passed on
    // without a copy; one that crosses pieces is put together in carry_ first.
    void Feed(std::string_view piece) {
        while (!piece.empty()) {
            const auto* end =
                static_cast<const char*>(std::memchr(piece.data(), '\n', piece.size()));
            const std::size_t n = end ? static_cast<std::size_t>(end - piece.data()) : piece.size();
            // Checked before anything is appended, so carry_ cannot grow past the longest line
            // even when the input has no line end at all.
            if (carry_.size() + n > Recording::kLongestLine)
                throw RecordingError(Cause::TooBig, ends_ + 1, "");
            if (!end) {
                carry_.append(piece);
                return;
            }
            if (carry_.empty()) {
                Complete(piece.substr(0, n));
            } else {
                carry_.append(piece.data(), n);
                Complete(carry_);
                carry_.clear();
            }
            piece.remove_prefix(n + 1);
        }
    }

    // The line ends read so far.
    std::size_t Ends() const { return ends_; }

    // Must be called once, after the last piece: it takes in the unfinished last line, seals the
    // columns and moves the recording out of the reader.
    Recording Finish() {
        // What follows the last line end is a line, unless it is empty.
        if (ends_ == 0) {
            Header(WithoutReturn(carry_));
        } else if (!carry_.empty()) {
            // Text after a held-back empty line proves that line to be a row of its own, so it is
            // taken in first to keep rows and line numbers in step.
            TakePending();
            if (const std::string_view text = WithoutReturn(carry_); !text.empty())
                Values(text);
        }
        for (RecordingColumn& column : recording_.columns_)
            column.Seal();
        return std::move(recording_);
    }

private:
    static std::string_view WithoutReturn(std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }

    void Complete(std::string_view line) {
        ++ends_;
        const std::string_view text = WithoutReturn(line);
        if (ends_ == 1) {
            Header(text);
            return;
        }
        TakePending();
        // An empty line is one only when another follows: the file may end with a line end.
        if (text.empty())
            pending_ = true;
        else
            Values(text);
    }

    // Takes in the held-back empty line as a row with a single empty field. With more than one
    // column that ends in an exception, as the row is too short.
    void TakePending() {
        if (pending_) {
            pending_ = false;
            Values({});
        }
    }

    // A tab at the very end adds no column: "a\tb\t" gives two names. An empty name between two
    // tabs does count as a column.
    void Header(std::string_view header) {
        auto& names = recording_.names_;
        for (std::size_t at = 0; at < header.size();) {
            const std::size_t tab = std::min(header.find('\t', at), header.size());
            if (names.size() == static_cast<std::size_t>(Recording::kMostColumns))
                throw RecordingError(Cause::TooManyColumns, 1, "");
            names.emplace_back(header.substr(at, tab - at));
            at = tab + 1;
        }
        if (names.empty())
            throw RecordingError(Cause::Empty, 1, "");
        // Every line holds a value a column or is refused: the line that would pass the bound
        // is known before a value is read.
        mostLines_ = Recording::kMostValues / names.size();
        if (lines_ > mostLines_)
            throw RecordingError(Cause::TooBig, mostLines_ + 2, "");
        recording_.columns_.resize(names.size());
        for (RecordingColumn& column : recording_.columns_)
            column.Reserve(lines_);
    }

    // Appends one field to each column. A line that fails midway leaves the columns uneven, so the
    // exception must end the reading.
    void Values(std::string_view text) {
        const std::size_t line = recording_.rows_ + 2;
        // A file that grew since it was counted is held to the same bound.
        if (recording_.rows_ == mostLines_)
            throw RecordingError(Cause::TooBig, line, "");
        auto& columns = recording_.columns_;
        std::size_t column = 0;
        // The field after a closing tab is still visited, as an empty one. The test on `at` keeps
        // memchr from being called at the end of the text or on an empty view, whose pointer may
        // be null.
        for (std::size_t at = 0;; ++column) {
            const auto* found = at < text.size() ? static_cast<const char*>(std::memchr(
                                                       text.data() + at, '\t', text.size() - at))
                                                 : nullptr;
            const std::size_t tab =
                found ? static_cast<std::size_t>(found - text.data()) : text.size();
            if (column >= columns.size())
                throw RecordingError(Cause::LongLine, line, "");
            const std::string_view field = text.substr(at, tab - at);
            if (!columns[column].Append(field)) {
                // An empty field that is refused at the end of the line, with columns still to
                // come, means the line stopped early: "1\t" under three columns is a short line,
                // not a bad number.
                if (field.empty() && tab == text.size() && column + 1 < columns.size())
                    throw RecordingError(Cause::ShortLine, line, "");
                throw RecordingError(Cause::NotANumber, line, std::string(field));
            }
            if (tab == text.size())
                break;
            at = tab + 1;
        }
        // `column` is still the index of the last field here, so column + 1 is the number of
        // fields read.
        if (column + 1 < columns.size())
            throw RecordingError(Cause::ShortLine, line, "");
        ++recording_.rows_;
    }

    Recording recording_;
    // The start of a line whose end has not come yet.
    std::string carry_;
    std::size_t ends_ = 0;
    std::size_t lines_;
    std::size_t mostLines_ = 0;
    // An empty line was read and it is not yet known whether another line follows it.
    bool pending_ = false;
};

Recording Recording::Parse(const std::string& bytes, Kind kind) {
    LineCount count;
    count.ends = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    count.endsWithLineEnd = bytes.empty() || bytes.back() == '\n';
    RecordingReader reader(kind, count.LinesAfterFirst());
    reader.Feed(bytes);
    return reader.Finish();
}

Recording Recording::Read(const std::string& path) {
    const bool averaged = HasExtension(path, ".med");
    const Kind kind = averaged ? Kind::Averaged : Kind::PerFrame;
    // Counted first, so that a file past a bound is refused before a value is kept, and the
    // columns take their room once.
    RegularFile counted(path);
    Refuse(counted);
    const LineCount count = CountLines(counted, kLargestFile);
    if (!count.whole)
        throw RecordingError(Cause::TooBig, count.ends + 1, "");
    RegularFile file(path);
    Refuse(file);
    RecordingReader reader(kind, count.LinesAfterFirst());
    // The file may have grown since it was counted, so the size limit is applied again on this
    // second pass.
    if (!ReadPieces(file, kLargestFile, [&reader](std::string_view piece) { reader.Feed(piece); }))
        throw RecordingError(Cause::TooBig, reader.Ends() + 1, "");
    Recording recording = reader.Finish();
    if (averaged)
        return recording;
    // The period comes from the run itself, never from the files' times, which a copy changes.
    try {
        RegularFile index(Beside(path, ".idx"));
        std::string text;
        // An index that is missing, longer than 4096 bytes or unusable is passed over, and the
        // .med is tried next. Trouble with a file beside the recording does not fail the reading.
        if (index.Refused() == RegularFile::Refusal::None &&
            ReadPieces(index, 4096, [&text](std::string_view piece) { text += piece; })) {
            if (const auto period = IndexPeriod(text, recording.Rows())) {
                recording.period_ = period;
                recording.timing_ = Timing::Index;
                return recording;
            }
        }
    } catch (const RecordingError&) {
    }
    // The .med's lines only: a .med as big as the viewer takes.
    try {
        RegularFile med(Beside(path, ".med"));
        if (med.Refused() == RegularFile::Refusal::None) {
            const LineCount lines = CountLines(med, kLargestFile);
            const std::size_t averages = lines.LinesAfterFirst();
            if (lines.whole)
                if (const auto period = AveragesPeriod(averages, recording.Rows())) {
                    recording.period_ = period;
                    recording.timing_ = Timing::Averages;
                }
        }
    } catch (const RecordingError&) {
    }
    return recording;
}

// Needs both "frames" and "span_us". Lines without a tab are skipped, but a value that is not a
// plain whole number spoils the entire index, whatever its key.
std::optional<double> Recording::IndexPeriod(const std::string& index, std::size_t rows) {
    std::string_view rest = index;
    std::optional<unsigned long long> frames;
    std::optional<unsigned long long> span;
    while (!rest.empty()) {
        const std::string_view line = NextLine(rest);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, tab);
        const std::string_view number = line.substr(tab + 1);
        unsigned long long value = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        // from_chars stops at the first character that is no digit, so the end is compared too:
        // "12x" is refused, as is a number too large for the type.
        if (error != std::errc() || end != number.data() + number.size())
            return std::nullopt;
        if (key == "frames")
            frames = value;
        else if (key == "span_us")
            span = value;
    }
    // An index brought up to date every period may lag its .tut, never lead it.
    if (!frames || !span || *frames < 2 || *frames > rows || *span == 0)
        return std::nullopt;
    // The span runs from the first frame to the last, so n frames have n - 1 periods: 101 frames
    // over 2000000 µs give 2 / 100 = 0.02 s.
    return static_cast<double>(*span) / 1e6 / static_cast<double>(*frames - 1);
}

std::optional<double> Recording::AveragesPeriod(std::size_t averages, std::size_t rows) {
    // Each .med line marks one 100 ms tick that passed between two frames of the .tut.
    if (averages == 0 || rows < 2)
        return std::nullopt;
    // The same count of gaps: 50 averages of 100 ms over 251 rows give 5 s / 250 = 0.02 s.
    return kAveragingPeriod * static_cast<double>(averages) / static_cast<double>(rows - 1);
}

// The rows from t0 to t1, both included, as a half-open range cut to the recording. Without a
// period the times are taken as row numbers. A span that falls between two rows gives an empty
// range.
std::pair<std::size_t, std::size_t> Recording::RowsWithin(double t0, double t1) const {
    const double period = period_.value_or(1);
    const std::size_t rows = Rows();
    if (!(period > 0) || rows == 0 || t1 < t0)
        return {0, 0};
    // The small tolerance keeps a row that lies on a limit despite rounding: 0.3 / 0.1 comes out
    // just below 3, and a plain floor for t1 would lose row 3.
    const double first = std::ceil(t0 / period - 1e-9);
    const double last = std::floor(t1 / period + 1e-9) + 1;
    const auto clampRow = [rows](double row) {
        return row <= 0 ? std::size_t{0} : std::min(rows, static_cast<std::size_t>(row));
    };
    return {clampRow(first), clampRow(last)};
}

std::string Recording::Csv(std::size_t first, std::size_t last, const std::vector<int>& columns,
                           const std::string& timeHeader) const {
    std::string out;
    // This flush leaves the text where it is, so `out` grows to the whole CSV.
    WriteCsvTo(out, first, last, columns, timeHeader, [](std::string&) { return true; });
    return out;
}

// Appends to `out` and calls `flush` after a full row once kCsvChunk is reached, and once more at
// the end. `flush` has to empty `out` itself, and its false stops the writing. `columns` must hold
// valid column indices, as they are not checked here.
bool Recording::WriteCsvTo(std::string& out, std::size_t first, std::size_t last,
                           const std::vector<int>& columns, const std::string& timeHeader,
                           const std::function<bool(std::string&)>& flush) const {
    AppendCsvText(out, timeHeader);
    for (int c : columns) {
        out += ',';
        AppendCsvText(out, names_[static_cast<std::size_t>(c)]);
    }
    out += "\r\n";
    // Milliseconds counted whole, so no time carries the float noise of a product.
    const double period = period_.value_or(0);
    for (std::size_t row = first; row < last && row < Rows(); ++row) {
        // With a period the first field is the time in seconds to three decimals: row 7 at 0.02 s
        // gives 0.140. Without one it is the row number.
        if (period_)
            AppendNumber(out, std::round(static_cast<double>(row) * period * 1000) / 1000, 3);
        else
            AppendNumber(out, static_cast<double>(row), 0);
        for (int c : columns) {
            out += ',';
            AppendNumber(out, Value(c, row), Decimals(c));
        }
        out += "\r\n";
        if (out.size() >= kCsvChunk && !flush(out))
            return false;
    }
    return flush(out);
}

// Returns 0 on success, otherwise an errno value for WriteErrorText.
int Recording::WriteCsv(const std::string& path, std::size_t first, std::size_t last,
                        const std::vector<int>& columns, const std::string& timeHeader) const {
    SafeFileWriter writer(path, SafeFileWriter::Links::Refuse);
    // In pieces: the whole text of a large recording would cost as much again as its values.
    std::string chunk;
    const bool written =
        WriteCsvTo(chunk, first, last, columns, timeHeader, [&writer](std::string& out) {
            const bool ok = writer.Write(out);
            // Without this the rows already written would go out again with the next piece.
            out.clear();
            return ok;
        });
    // Commit comes only after every piece was written. EIO stands in when the writer has no error
    // number, so that a failure cannot return 0.
    if (!written || !writer.Commit())
        return writer.Error() != 0 ? writer.Error() : EIO;
    return 0;
}

std::string Recording::WriteErrorText(int error) {
    // The system's own text for ELOOP speaks of too many levels of links, which would mislead
    // where a single link is refused.
    if (error == ELOOP)
        return "a symbolic link, not followed";
    return std::generic_category().message(error);
}

std::string Recording::CsvName(const std::string& recordingPath) {
    const std::filesystem::path p(recordingPath);
    return (p.parent_path() / p.stem()).string() + ".csv";
}

// Another extension is kept and added to: "a.txt" becomes "a.txt.csv", while "a.CSV" stays as it
// is.
std::string Recording::WithCsvSuffix(const std::string& path) {
    return HasExtension(path, ".csv") ? path : path + ".csv";
}

} // namespace console
