/*
 * Exports a recording as CSV and words its failures from the caller's message list. Run reads the
 * recording, chooses all its rows and columns and passes them to WriteCsv, which adds the title of
 * the time column and leaves the writing to Recording. A failed read is worded by ErrorText, a
 * failed write by WriteFailureText, and both end up on the error stream.
 */
#include "console/trend/RecordingExport.h"

#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"
#include "console/trend/Recording.h"
#include "console/trend/RecordingError.h"
#include "platform/files/Files.h"

#include <numeric>
#include <ostream>
#include <system_error>

namespace console {

using namespace platform;

std::string RecordingExport::ErrorText(const MessageList& messages, const std::string& path,
                                       const std::exception& error) {
    // An exception of another type has no cause or line to translate, so its own text is used.
    const auto* bad = dynamic_cast<const RecordingError*>(&error);
    if (!bad)
        return error.what();
    using Cause = RecordingError::Cause;
    // This cause concerns the file as a whole, so it gets the full path and the system's reason
    // instead of a line number.
    if (bad->What() == Cause::CannotRead)
        return Text(messages, Msg::RecordingCannotRead) + path + ": " +
               std::generic_category().message(bad->SystemError());
    std::string cause;
    switch (bad->What()) {
    case Cause::Empty:
        cause = Text(messages, Msg::RecordingEmpty);
        break;
    case Cause::ShortLine:
        cause = Text(messages, Msg::RecordingShortLine);
        break;
    case Cause::LongLine:
        cause = Text(messages, Msg::RecordingLongLine);
        break;
    case Cause::TooManyColumns:
        cause = Text(messages, Msg::RecordingTooManyColumns);
        break;
    case Cause::TooBig:
        cause = Text(messages, Msg::RecordingTooBig);
        break;
    // Meant for NotANumber, as CannotRead has returned above. A new cause without a case of its
    // own would also be reported as a bad number.
    default:
        cause = Text(messages, Msg::RecordingNotANumber) + " '" + bad->Text() + "'";
        break;
    }
    return FileNamePart(path) + ", " + Text(messages, Msg::RecordingLine) + " " +
           std::to_string(bad->Line()) + ": " + cause;
}

// Must follow the same test as the CSV's time values: seconds when the period is known, frame
// numbers otherwise.
std::string RecordingExport::TimeTitle(const MessageList& messages, const Recording& recording) {
    return Text(messages, recording.Period() ? Msg::TrendTimeAxis : Msg::FrameAxis);
}

int RecordingExport::WriteCsv(const Recording& recording, const MessageList& messages,
                              const std::string& path, std::size_t first, std::size_t last,
                              const std::vector<int>& columns) {
    return recording.WriteCsv(path, first, last, columns, TimeTitle(messages, recording));
}

std::string RecordingExport::WriteFailureText(const MessageList& messages, const std::string& path,
                                              int error) {
    return Text(messages, Msg::CannotWriteFile) + path + ": " + Recording::WriteErrorText(error);
}

// Returns 0 when the CSV is written, 1 when it cannot be written and 2 when the recording cannot
// be read. Exceptions other than RecordingError pass on to the caller.
int RecordingExport::Run(const std::string& recordingPath, const std::string& csvPath,
                         const MessageList& messages, std::ostream& errors) {
    try {
        const Recording recording = Recording::Read(recordingPath);
        std::vector<int> columns(static_cast<std::size_t>(recording.Columns()));
        std::iota(columns.begin(), columns.end(), 0);
        if (const int error =
                WriteCsv(recording, messages, csvPath, 0, recording.Rows(), columns)) {
            errors << "dravina: " << WriteFailureText(messages, csvPath, error) << "\n";
            return 1;
        }
        return 0;
    } catch (const RecordingError& error) {
        errors << "dravina: " << ErrorText(messages, recordingPath, error) << "\n";
        return 2;
    }
}

} // namespace console
