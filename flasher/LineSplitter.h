#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace flasher {

// Cuts the text of an S-record file, given in pieces as it is read, into lines as srec_cat
// reads them: CR, LF and CR LF each end a line, a last line without an end counts, and a UTF-8
// byte-order mark before the first line is dropped. A DOS end of file (0x1A) ends the text;
// after it only line ends and more 0x1A may stand.
class LineSplitter {
public:
    explicit LineSplitter(std::function<void(std::string_view)> line) : line_(std::move(line)) {}

    void Feed(std::string_view piece);
    // Hands over a last line without an end.
    void Finish();
    // The line of the DOS end of file, when anything else followed it; 0 otherwise.
    std::size_t TextAfterEnd() const { return textAfterEnd_ ? endLine_ : 0; }

private:
    void Deliver(std::string_view text);

    std::function<void(std::string_view)> line_;
    // The start of a line that goes on in the next piece.
    std::string pending_;
    bool afterCr_ = false;
    std::size_t delivered_ = 0;
    bool ended_ = false;
    std::size_t endLine_ = 0;
    bool textAfterEnd_ = false;
};

} // namespace flasher
