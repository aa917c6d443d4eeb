/*
 * Words a recording error in English for the base exception, while the cause, line and text stay
 * readable one by one for a caller that words it differently.
 */
#include "console/trend/RecordingError.h"

namespace console {

namespace {

std::string Describe(RecordingError::Cause cause, std::size_t line, const std::string& text) {
    const std::string where = "line " + std::to_string(line) + ": ";
    switch (cause) {
    case RecordingError::Cause::CannotRead:
        return "cannot read the file";
    case RecordingError::Cause::Empty:
        return where + "the file is empty";
    case RecordingError::Cause::ShortLine:
        return where + "fewer values than the header names";
    case RecordingError::Cause::LongLine:
        return where + "more values than the header names";
    case RecordingError::Cause::NotANumber:
        return where + "not a number: '" + text + "'";
    case RecordingError::Cause::TooManyColumns:
        // The number is spelled out here and must follow Recording::kMostColumns when that
        // changes.
        return where + "more than 511 columns";
    case RecordingError::Cause::TooBig:
        return where + "too big for the viewer";
    }
    return where;
}

} // namespace

// The base is initialised before the members, so Describe still reads text before it is moved into
// text_.
RecordingError::RecordingError(Cause cause, std::size_t line, std::string text, int systemError)
    : platform::Exception(Describe(cause, line, text)), cause_(cause), line_(line),
      text_(std::move(text)), systemError_(systemError) {}

} // namespace console
