/*
 * Formats the bytes of one read or write as a text line of time, direction and hex pairs, and
 * appends it to the log file.
 */
#include "tools/ecusim/ByteLog.h"

#include <stdexcept>

namespace ecusim {

ByteLog::ByteLog(const std::string& path) : start_(SimClock::now()) {
    std::string error;
    if (!file_.Open(path, 0644, error))
        throw std::runtime_error("cannot open the log " + path + ": " + error);
}

void ByteLog::Line(SimClock::time_point when, char direction, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(when - start_).count();
    // A moment before the log was opened counts as 0.
    const long long micro = us < 0 ? 0 : us;
    // Adding 1000 and dropping the first digit keeps leading zeros: 12007 microseconds give
    // "1007", then "007", so the line starts with "12.007".
    const std::string fraction = std::to_string(1000 + micro % 1000).substr(1);
    std::string line = std::to_string(micro / 1000) + "." + fraction + " " + direction;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        line += ' ';
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0x0F];
    }
    line += '\n';
    file_.Append(line);
}

} // namespace ecusim
