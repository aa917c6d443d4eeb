#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// A file that text is appended to, each piece with a write of its own and no buffer in
// between, so that what was appended is in the file even if the program is killed next.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { Close(); }
    AppendFile(AppendFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Appends to a regular file of this user's, or creates it with `mode` when it is missing;
    // false, with the reason in `error`, when it cannot be opened or is refused. `path` itself
    // may be a symbolic link only when it is this user's own and leads to such a file; a link
    // of anyone else's, or one met after the name was looked at, is refused.
    bool Open(const std::string& path, mode_t mode, std::string& error);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // The whole text, over interrupted and partial writes; false when a write failed.
    bool Append(std::string_view text);

private:
    int fd_ = -1;
};

} // namespace platform
