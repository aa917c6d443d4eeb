// A data logger recording read back by the viewer: Recording::Read may refuse a file only with
// RecordingError; what it reads is a grid of finite numbers under its names, which written out
// again as the logger writes reads back the same; its rows within a time span and its CSV stay
// inside the grid.
#include "FuzzFiles.h"
#include "console/trend/Recording.h"
#include "console/trend/RecordingError.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace console;

namespace {

// As the data logger writes it: each name and a tab, then a line of values per row.
std::string LoggerText(const Recording& recording) {
    std::string text;
    for (const std::string& name : recording.Names())
        text += name + "\t";
    text += "\r\n";
    char number[32];
    for (std::size_t row = 0; row < recording.Rows(); ++row) {
        for (int column = 0; column < recording.Columns(); ++column) {
            if (column > 0)
                text += '\t';
            const auto written =
                std::to_chars(number, number + sizeof number, recording.Value(column, row));
            text.append(number, written.ptr);
        }
        text += "\r\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A name that tells the start time, so the frame period is estimated too; odd sizes read
    // as the averaged file.
    const bool averaged = size % 2 == 1;
    const std::string path = fuzz::WriteFile(
        averaged ? "_Data05032024140709.med" : "_Data05032024140709.tut", data, size);
    Recording recording;
    try {
        recording = Recording::Read(path);
    } catch (const RecordingError& error) {
        if (error.What() == RecordingError::Cause::CannotRead)
            std::abort(); // the file is there and small
        return 0;
    }
    if (recording.Columns() < 1 || (recording.Type() == Recording::Kind::Averaged) != averaged)
        std::abort();
    for (std::size_t row = 0; row < recording.Rows(); ++row)
        for (int column = 0; column < recording.Columns(); ++column)
            if (!std::isfinite(recording.Value(column, row)))
                std::abort();

    const Recording again = Recording::Parse(LoggerText(recording), recording.Type());
    if (again.Names() != recording.Names() || again.Rows() != recording.Rows())
        std::abort();
    for (std::size_t row = 0; row < recording.Rows(); ++row)
        for (int column = 0; column < recording.Columns(); ++column)
            if (again.Value(column, row) != recording.Value(column, row))
                std::abort();

    const double end = recording.Time(recording.Rows());
    for (const auto& [t0, t1] : {std::pair{0.0, end}, {end / 3, end / 2}, {-1.0, end + 1}}) {
        const auto [first, last] = recording.RowsWithin(t0, t1);
        if (first > last || last > recording.Rows())
            std::abort();
    }
    std::vector<int> columns;
    for (int column = 0; column < recording.Columns(); column += 1 + column)
        columns.push_back(column);
    const std::string csv = recording.Csv(0, recording.Rows(), columns, "t");
    if (csv.rfind("t,", 0) != 0)
        std::abort();
    return 0;
}
