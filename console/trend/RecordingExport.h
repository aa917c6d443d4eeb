#pragma once

#include <cstddef>
#include <exception>
#include <iosfwd>
#include <string>
#include <vector>

namespace console {

class MessageList;
class Recording;

// What the viewer and `dravina view FILE --csv OUT` share: the texts for a recording that
// cannot be read or written, the time column's title, and the one way a CSV is written.
class RecordingExport {
public:
    // "<file>, line <n>: <cause>" in the list's language, or the file and the system's text.
    static std::string ErrorText(const MessageList& messages, const std::string& path,
                                 const std::exception& error);
    // Seconds, or frames when the recording does not tell its period.
    static std::string TimeTitle(const MessageList& messages, const Recording& recording);
    // The lines [first, last) of `columns` as CSV into `path`; 0 or the system's error number.
    static int WriteCsv(const Recording& recording, const MessageList& messages,
                        const std::string& path, std::size_t first, std::size_t last,
                        const std::vector<int>& columns);
    // "Cannot write the file <path>: <why>".
    static std::string WriteFailureText(const MessageList& messages, const std::string& path,
                                        int error);
    // The whole recording, every column, into `csvPath`: 0 done, 1 the CSV could not be
    // written, 2 the recording cannot be read or is refused; what went wrong goes to `errors`.
    static int Run(const std::string& recordingPath, const std::string& csvPath,
                   const MessageList& messages, std::ostream& errors);
};

} // namespace console
