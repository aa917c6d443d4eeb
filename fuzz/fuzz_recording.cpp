// A data logger recording read back by the viewer: Recording::Read may refuse a file only with
// RecordingError; what it reads is a grid of finite numbers under its names, with a period that
// makes sense (a .tut's estimated from its name and the time it was last written); written out
// again as the logger writes it, it reads back the same; its rows within a time span and its CSV
// stay inside the grid.
#include "FuzzFiles.h"
#include "console/trend/Recording.h"
#include "console/trend/RecordingError.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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
    // The files of an earlier input would tell this one's period.
    for (const char* stale :
         {"_Data05032024140709.med", "_Data05032024140709.tut", "_Data05032024140709.idx"})
        ::unlink((std::string(fuzz::Folder()) + "/" + stale).c_str());
    const std::string path = fuzz::WriteFile(
        averaged ? "_Data05032024140709.med" : "_Data05032024140709.tut", data, size);
    // Last written up to two minutes after that start, so a .tut's period can be estimated.
    std::tm start{};
    start.tm_mday = 5;
    start.tm_mon = 2;
    start.tm_year = 124;
    start.tm_hour = 14;
    start.tm_min = 7;
    start.tm_sec = 9;
    start.tm_isdst = -1;
    const timespec written[2] = {{std::mktime(&start) + static_cast<std::time_t>(size % 120), 0},
                                 {std::mktime(&start) + static_cast<std::time_t>(size % 120), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), written, 0) != 0)
        std::abort();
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
    if (const auto period = recording.Period();
        period && (averaged ? *period != Recording::kAveragingPeriod
                            : !(*period >= 1e-4 && *period <= 10) || recording.Rows() < 2))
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
