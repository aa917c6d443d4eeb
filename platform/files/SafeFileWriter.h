#pragma once

#include <cstddef>
#include <string>

// Writes a file so that a failure never damages the one already there: the bytes go to a
// temporary file in the same folder, which Commit renames over the target. A writer destroyed
// without a successful Commit removes its temporary and leaves the target as it was.
class SafeFileWriter {
public:
    explicit SafeFileWriter(std::string target);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // False when the temporary could not be created; nothing can be written then.
    bool IsOpen() const { return fd_ >= 0; }
    // Appends bytes; false (and the writer stays failed) when the disk refuses them.
    bool Write(const char* data, size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Flushes to disk and replaces the target; false when any step failed.
    bool Commit();

private:
    void Discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
};
