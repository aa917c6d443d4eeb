#pragma once

#include "console/messages/MessageFailure.h"

#include <cstdint>
#include <memory>
#include <string>

namespace console {

class MyFile;
class PacchettoCons;

// The data logger of a console run: a .tut file with the values of every frame recorded and a
// .med file with the mean of each averaging period, side by side in the data folder. It works
// on the packet it is given after each frame, and needs no window and no thread of its own.
class DataLogger {
public:
    // Recordings of a run started in `startFolder` go to its data folder (DataFolder).
    explicit DataLogger(std::string startFolder);
    ~DataLogger();
    DataLogger(const DataLogger&) = delete;
    DataLogger& operator=(const DataLogger&) = delete;

    // The folder DatiCons under the start folder, made when it cannot be entered; the start
    // folder itself when it is called DatiCons or DatiCons cannot be made.
    static std::string DataFolder(const std::string& startFolder);
    // A recording stopped because a line did not go into `path` (errno `error`), as told.
    static MessageFailure WriteFailure(const std::string& path, int error);
    // Recordings go into `folder` itself from now on, not into the data folder.
    void WriteInto(std::string folder) { folder_ = std::move(folder); }

    // Opens a new pair of files named after the local time, with their headers, and records
    // the packet's values as the first line; the averaging period starts at `tick`. False when
    // a line did not go in: the recording has stopped then (FailedPath, Error).
    bool Start(const PacchettoCons& packet, std::uint32_t tick);
    // Records the packet's values and adds them to the period's mean, or, when `tick` has moved
    // on, writes the mean and starts a new period. False as for Start.
    bool Add(const PacchettoCons& packet, std::uint32_t tick);
    // Closes the files.
    void Stop();

    bool Recording() const { return recording_; }
    const std::string& TutPath() const { return tutPath_; }
    const std::string& MedPath() const { return medPath_; }
    // The file of the line that did not go in, and the system's error number.
    const std::string& FailedPath() const { return failedPath_; }
    int Error() const { return error_; }

private:
    bool Write(MyFile& file, const std::string& path, const std::string& line);
    // The packet as it is starts the period of `tick`; its first frame after it restarts the mean.
    void NewPeriod(const PacchettoCons& packet, std::uint32_t tick);
    void CloseFiles();

    const std::string startFolder_;
    std::string folder_;
    bool recording_ = false;
    std::string tutPath_;
    std::string medPath_;
    std::unique_ptr<MyFile> tutFile_;
    std::unique_ptr<MyFile> medFile_;
    std::unique_ptr<PacchettoCons> averaged_;
    std::uint32_t periodMark_ = 0;
    int samples_ = 0;
    std::string failedPath_;
    int error_ = 0;
    std::string line_;
};

} // namespace console
