#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

namespace platform {

// Writes a file so that a failure never damages the one already there: the bytes go to a
// temporary file ".<name>.XXXXXX" in the same folder, which Commit renames over the target. A
// writer destroyed without a successful Commit removes its temporary and leaves the target as
// it was.
//
// A target that is a symbolic link is written at the file the link points to and the link
// stays; or, with Links::Refuse, the save fails with ELOOP (a link planted meanwhile is replaced
// by the rename, its target untouched).
// A writer holds its temporary locked (flock) from creation to rename, so that the next save of
// the same file can tell the temporary of a killed save from one in progress, and removes it.
class SafeFileWriter {
public:
    enum class Links { Follow, Refuse };
    // A new target gets the permissions a plain create would give it, a replaced one keeps its
    // own; with `mode` (0600 for a file of settings) the file gets exactly that, new or not.
    // With Links::Refuse a target that is a symbolic link is not written (Error() is ELOOP).
    explicit SafeFileWriter(std::string target, std::optional<mode_t> mode = std::nullopt,
                            Links links = Links::Follow);
    SafeFileWriter(std::string target, Links links)
        : SafeFileWriter(std::move(target), std::nullopt, links) {}
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // False when the temporary could not be created; nothing can be written then.
    bool IsOpen() const { return fd_ >= 0; }
    // Appends bytes; false (and the writer stays failed) when the disk refuses them.
    bool Write(const char* data, size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Flushes to disk, replaces the target and syncs its folder; false when any step failed.
    // Only a failed folder sync comes after the rename: the target is the new file then.
    bool Commit();
    // The system's error number (errno) of the step that failed; 0 while none has.
    int Error() const { return error_; }

private:
    bool Fail(int error);
    void Discard();

    std::string target_; // the file itself, past any symbolic links
    std::string folder_;
    std::string temp_;
    int fd_ = -1;
    int error_ = 0;
};

} // namespace platform
