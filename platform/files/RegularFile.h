#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace platform {

// A file opened to be read through, which must be a regular file: a FIFO, a device or a socket
// planted under its name is refused at once, without waiting on it as a plain open would.
class RegularFile {
public:
    enum class Refusal {
        None,
        // It cannot be opened; Error() says why.
        CannotOpen,
        Folder,
        // A FIFO, a device or a socket; Kind() says which.
        Special,
    };

    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    Refusal Refused() const { return refusal_; }
    // errno of the call that failed.
    int Error() const { return error_; }
    // "a FIFO", "a character device", "a block device", "a socket" or "a special file".
    const char* Kind() const { return kind_; }
    // The size the file had when it was opened.
    std::uintmax_t Size() const { return size_; }

    // Up to `count` bytes; 0 at the end, -1 with Error() set when the read failed.
    ssize_t Read(char* buffer, std::size_t count);

private:
    int fd_ = -1;
    Refusal refusal_ = Refusal::None;
    int error_ = 0;
    const char* kind_ = "";
    std::uintmax_t size_ = 0;
};

} // namespace platform
