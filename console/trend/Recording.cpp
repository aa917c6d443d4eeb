#include "console/trend/Recording.h"

#include "console/trend/RecordingError.h"
#include "platform/files/RegularFile.h"
#include "platform/files/SafeFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace console {

using namespace platform;

namespace {

using Cause = RecordingError::Cause;

// One field as a number: '.' or ',' as the decimal separator, blanks around it allowed. The
// digits after the separator go to `decimals`, -1 for a number in exponent form.
bool ReadNumber(std::string_view field, double& value, int& decimals) {
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    if (field.empty() || field.size() > 64)
        return false;
    char text[64];
    std::size_t n = 0;
    std::size_t point = std::string_view::npos;
    bool exponent = false;
    for (char c : field) {
        if (c == ',' && point == std::string_view::npos)
            c = '.';
        if (c == '.' && point == std::string_view::npos)
            point = n;
        exponent = exponent || c == 'e' || c == 'E';
        text[n++] = c;
    }
    const auto [end, error] = std::from_chars(text, text + n, value);
    if (error != std::errc() || end != text + n || !std::isfinite(value))
        return false;
    decimals = exponent                          ? -1
               : point == std::string_view::npos ? 0
                                                 : static_cast<int>(n - point - 1);
    return true;
}

std::string_view NextLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// Up to `limit` bytes of the file; `whole` tells whether that was all of it.
std::string ReadUpTo(const std::string& path, std::size_t limit, bool& whole) {
    RegularFile file(path);
    if (file.Refused() == RegularFile::Refusal::CannotOpen)
        throw RecordingError(Cause::CannotRead, 0, "", file.Error());
    if (file.Refused() != RegularFile::Refusal::None)
        throw RecordingError(Cause::CannotRead, 0, "", EINVAL);
    std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(file.Size(), limit)), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = file.Read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            throw RecordingError(Cause::CannotRead, 0, "", file.Error());
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    char probe;
    whole = got < limit || file.Read(&probe, 1) == 0;
    return bytes;
}

// The path with another extension in the same case as its own (".tut" -> ".med", ".TUT" ->
// ".MED").
std::string Beside(const std::string& path, const std::string& extension) {
    const std::filesystem::path p(path);
    const std::string own = p.extension().string();
    const bool upper = own.size() > 1 && std::isupper(static_cast<unsigned char>(own[1]));
    std::string ext = extension;
    if (upper)
        for (char& c : ext)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return (p.parent_path() / p.stem()).string() + ext;
}

bool HasExtension(const std::string& path, const char* lower) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == lower;
}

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

void AppendNumber(std::string& out, double value, int decimals) {
    char text[400];
    const auto result = decimals < 0 ? std::to_chars(text, text + sizeof text, value)
                                     : std::to_chars(text, text + sizeof text, value,
                                                     std::chars_format::fixed, decimals);
    out.append(text, result.ptr);
}

} // namespace

Recording Recording::Parse(const std::string& bytes, Kind kind) {
    Recording recording;
    recording.kind_ = kind;
    if (kind == Kind::Averaged) {
        recording.period_ = kAveragingPeriod;
        recording.timing_ = Timing::AveragingPeriod;
    }
    std::string_view rest = bytes;
    std::string_view header = NextLine(rest);
    for (std::size_t at = 0; at < header.size();) {
        const std::size_t tab = std::min(header.find('\t', at), header.size());
        if (recording.names_.size() == static_cast<std::size_t>(kMostColumns))
            throw RecordingError(Cause::TooManyColumns, 1, "");
        recording.names_.emplace_back(header.substr(at, tab - at));
        at = tab + 1;
    }
    if (recording.names_.empty())
        throw RecordingError(Cause::Empty, 1, "");
    const std::size_t columns = recording.names_.size();
    // Every line holds `columns` values or is refused: the line that would pass the bound is
    // known before a value is read.
    const std::size_t lines = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) +
                              (rest.empty() || rest.back() == '\n' ? 0 : 1);
    const std::size_t mostLines = kMostValues / columns;
    if (lines > mostLines)
        throw RecordingError(Cause::TooBig, mostLines + 2, "");
    recording.values_.reserve(lines * columns);
    recording.decimals_.assign(columns, 0);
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
            int decimals = 0;
            if (!ReadNumber(field, value, decimals)) {
                if (field.empty() && tab == text.size() && column + 1 < columns)
                    throw RecordingError(Cause::ShortLine, line, "");
                throw RecordingError(Cause::NotANumber, line, std::string(field));
            }
            int& kept = recording.decimals_[column];
            if (kept >= 0)
                kept = decimals < 0 ? -1 : std::max(kept, decimals);
            recording.values_.push_back(value);
            if (tab == text.size())
                break;
            at = tab + 1;
        }
        if (column + 1 < columns)
            throw RecordingError(Cause::ShortLine, line, "");
    }
    return recording;
}

Recording Recording::Read(const std::string& path) {
    const bool averaged = HasExtension(path, ".med");
    bool whole = false;
    const std::string bytes = ReadUpTo(path, kLargestFile, whole);
    if (!whole)
        throw RecordingError(
            Cause::TooBig,
            static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1, "");
    Recording recording = Parse(bytes, averaged ? Kind::Averaged : Kind::PerFrame);
    if (averaged)
        return recording;
    // The period comes from the run itself, never from the files' times, which a copy changes.
    const auto small = [](const std::string& file,
                          std::size_t limit) -> std::optional<std::string> {
        try {
            bool all = false;
            std::string text = ReadUpTo(file, limit, all);
            if (all)
                return text;
        } catch (const RecordingError&) {
        }
        return std::nullopt;
    };
    if (const auto index = small(Beside(path, ".idx"), 4096)) {
        if (const auto period = IndexPeriod(*index, recording.Rows())) {
            recording.period_ = period;
            recording.timing_ = Timing::Index;
            return recording;
        }
    }
    // The .med's lines only: a .med as big as the viewer takes.
    if (const auto med = small(Beside(path, ".med"), kLargestFile)) {
        const auto lines = static_cast<std::size_t>(std::count(med->begin(), med->end(), '\n')) +
                           (med->empty() || med->back() == '\n' ? 0 : 1);
        if (const auto period = AveragesPeriod(lines > 0 ? lines - 1 : 0, recording.Rows())) {
            recording.period_ = period;
            recording.timing_ = Timing::Averages;
        }
    }
    return recording;
}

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
    return static_cast<double>(*span) / 1e6 / static_cast<double>(*frames - 1);
}

std::optional<double> Recording::AveragesPeriod(std::size_t averages, std::size_t rows) {
    // Each .med line marks one 100 ms tick that passed between two frames of the .tut.
    if (averages == 0 || rows < 2)
        return std::nullopt;
    return kAveragingPeriod * static_cast<double>(averages) / static_cast<double>(rows - 1);
}

std::pair<std::size_t, std::size_t> Recording::RowsWithin(double t0, double t1) const {
    const double period = period_.value_or(1);
    const std::size_t rows = Rows();
    if (!(period > 0) || rows == 0 || t1 < t0)
        return {0, 0};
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
    WriteCsvTo(out, first, last, columns, timeHeader, [](std::string&) { return true; });
    return out;
}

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

int Recording::WriteCsv(const std::string& path, std::size_t first, std::size_t last,
                        const std::vector<int>& columns, const std::string& timeHeader) const {
    SafeFileWriter writer(path, SafeFileWriter::Links::Refuse);
    // In pieces: the whole text of a large recording would cost as much again as its values.
    std::string chunk;
    const bool written =
        WriteCsvTo(chunk, first, last, columns, timeHeader, [&writer](std::string& out) {
            const bool ok = writer.Write(out);
            out.clear();
            return ok;
        });
    if (!written || !writer.Commit())
        return writer.Error() != 0 ? writer.Error() : EIO;
    return 0;
}

std::string Recording::WriteErrorText(int error) {
    if (error == ELOOP)
        return "a symbolic link, not followed";
    return std::generic_category().message(error);
}

std::string Recording::CsvName(const std::string& recordingPath) {
    const std::filesystem::path p(recordingPath);
    return (p.parent_path() / p.stem()).string() + ".csv";
}

std::string Recording::WithCsvSuffix(const std::string& path) {
    return HasExtension(path, ".csv") ? path : path + ".csv";
}

} // namespace console
