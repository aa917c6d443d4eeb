#pragma once

#include "console/messages/MessageFailure.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace console {

class MyFile;
class PacchettoCons;

// The data logger of a console run: a .tut file with the values of every frame recorded and a
// .med file with the mean of each averaging period, side by side in the data folder, and beside
// them a small index (.idx) that tells how many frames came over how long, so that a reader
// knows the frame period whatever happens to the files' times. It works on the packet it is
// given after each frame, and needs no window and no thread of its own.
class DataLogger {
public:
    using Clock = std::chrono::steady_clock;
    // Errors of our own, beside the system's error numbers: the data folder is refused.
    static constexpr int kFolderIsLink = -1;
    static constexpr int kFolderOfAnotherUser = -2;

    // Recordings of a run started in `startFolder` go to its data folder (DataFolder).
    explicit DataLogger(std::string startFolder);
    ~DataLogger();
    DataLogger(const DataLogger&) = delete;
    DataLogger& operator=(const DataLogger&) = delete;

    // The folder DatiCons under the start folder, made (0700) when it is not there; the start
    // folder itself when it is called DatiCons or DatiCons cannot be made. A DatiCons that is a
    // link or another user's is given as it is named, and Start refuses it.
    static std::string DataFolder(const std::string& startFolder);
    // A recording stopped because a line did not go into `path` (errno `error`, or one of the
    // refusals above), as told.
    static MessageFailure WriteFailure(const std::string& path, int error);
    // Recordings go into `folder` itself from now on, not into the data folder.
    void WriteInto(std::string folder) { folder_ = std::move(folder); }

    // Opens a new pair of files named after the local time, with their headers, and records
    // the packet's values as the first line, a frame that came at `at`; the averaging period
    // starts at `tick`. Names already taken (a recording of the same second, anything planted)
    // are left alone: the stem then gets "_2", "_3", ... False when a line did not go in or
    // the data folder is refused: the recording has stopped then (FailedPath, Error).
    bool Start(const PacchettoCons& packet, std::uint32_t tick,
               Clock::time_point at = Clock::now());
    // Records the packet's values, a frame that came at `at`, and adds them to the period's
    // mean, or, when `tick` has moved on, writes the mean and starts a new period. False as for
    // Start.
    bool Add(const PacchettoCons& packet, std::uint32_t tick, Clock::time_point at = Clock::now());
    // Brings the index up to date and closes the files.
    void Stop();

    bool Recording() const { return recording_; }
    const std::string& TutPath() const { return tutPath_; }
    const std::string& MedPath() const { return medPath_; }
    const std::string& IndexPath() const { return indexPath_; }
    // The file of the line that did not go in, and the system's error number.
    const std::string& FailedPath() const { return failedPath_; }
    int Error() const { return error_; }

private:
    bool Write(MyFile& file, const std::string& path, const std::string& line);
    // The packet as it is starts the period of `tick`; its first frame after it restarts the mean.
    void NewPeriod(const PacchettoCons& packet, std::uint32_t tick);
    void CloseFiles();
    // Creates the three files under the first free stem; false with FailedPath and Error set.
    bool OpenFiles(const std::string& stem);
    bool Refused(const std::string& folder, int error);
    void WriteIndex();

    const std::string startFolder_;
    std::string folder_;
    bool recording_ = false;
    std::string tutPath_;
    std::string medPath_;
    std::string indexPath_;
    std::unique_ptr<MyFile> tutFile_;
    std::unique_ptr<MyFile> medFile_;
    std::unique_ptr<MyFile> indexFile_;
    Clock::time_point firstFrame_;
    Clock::time_point lastFrame_;
    std::uint64_t frames_ = 0;
    std::unique_ptr<PacchettoCons> averaged_;
    std::uint32_t periodMark_ = 0;
    int samples_ = 0;
    std::string failedPath_;
    int error_ = 0;
    std::string line_;
};

} // namespace console
