#pragma once

#include "platform/Exception.h"

#include <cstddef>
#include <string>

namespace console {

// A recording that cannot be read: what is wrong and on which line (counting from 1).
class RecordingError : public platform::Exception {
public:
    enum class Cause { CannotRead, Empty, ShortLine, LongLine, NotANumber, TooManyColumns, TooBig };

    RecordingError(Cause cause, std::size_t line, std::string text, int systemError = 0);

    Cause What() const { return cause_; }
    std::size_t Line() const { return line_; }
    // The field that is not a number, as the file has it.
    const std::string& Text() const { return text_; }
    int SystemError() const { return systemError_; }

private:
    Cause cause_;
    std::size_t line_;
    std::string text_;
    int systemError_;
};

} // namespace console
