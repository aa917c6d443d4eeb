#include "flasher/LineSplitter.h"

namespace flasher {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// DOS's end of file.
constexpr char kEndOfFile = '\x1A';

} // namespace

void LineSplitter::Deliver(std::string_view text) {
    // The first line loses a byte-order mark, and stays line 1.
    if (delivered_ == 0 && text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    ++delivered_;
    line_(text);
}

void LineSplitter::Feed(std::string_view piece) {
    if (ended_) {
        // Padding after the end is let be; anything else may be a program cut short.
        textAfterEnd_ = textAfterEnd_ || piece.find_first_not_of("\r\n\x1A") != std::string::npos;
        return;
    }
    if (const std::size_t end = piece.find(kEndOfFile); end != std::string_view::npos) {
        Feed(piece.substr(0, end));
        ended_ = true;
        // The line it stands on: the one left open, or the next.
        endLine_ = delivered_ + 1;
        Feed(piece.substr(end));
        return;
    }
    std::size_t start = 0;
    // The LF of a CR LF split between two pieces.
    if (afterCr_ && !piece.empty() && piece.front() == '\n')
        start = 1;
    if (!piece.empty())
        afterCr_ = false;
    for (std::size_t i = start; i < piece.size(); ++i) {
        if (piece[i] != '\r' && piece[i] != '\n')
            continue;
        const std::string_view tail = piece.substr(start, i - start);
        if (pending_.empty()) {
            Deliver(tail);
        } else {
            pending_.append(tail);
            Deliver(pending_);
            pending_.clear();
        }
        if (piece[i] == '\r') {
            if (i + 1 == piece.size())
                afterCr_ = true;
            else if (piece[i + 1] == '\n')
                ++i;
        }
        start = i + 1;
    }
    pending_.append(piece.substr(start));
}

void LineSplitter::Finish() {
    if (!pending_.empty())
        Deliver(pending_);
    pending_.clear();
}

} // namespace flasher
