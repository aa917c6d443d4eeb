#pragma once

#include "console/calibration/CalibrationWorkflow.h"

#include <memory>
#include <optional>
#include <string>

namespace console {

class CalibrationDevice;
class MessageList;
class Tabella;
class TransferObserver;
struct SerialSettings;

// What the console start's calibration step came to.
struct CalibrationStep {
    // False: the descriptor's name names none, and the console does not start.
    bool start = true;
    // A descriptor was read: whether it has more than one block.
    std::optional<bool> multiMap;
    // The box the step ends with, if any.
    std::optional<CalibrationNotice> notice;
};

// The console's calibration from one start to the next: whether it is on, the descriptor and the
// set the last start built, and the map file that is current; the calibration commands' work on
// them. The messages and the serial line are the owner's and must outlive it.
class CalibrationSession {
public:
    CalibrationSession(const MessageList& messages, const SerialSettings& serial);
    ~CalibrationSession();
    CalibrationSession(const CalibrationSession&) = delete;
    CalibrationSession& operator=(const CalibrationSession&) = delete;

    // The program never switches it on.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    const CalibrationDevice* Device() const { return device_.get(); }
    CalibrationDevice* Device() { return device_.get(); }
    Tabella* Set() const { return set_.get(); }
    const std::string& MapFile() const { return mapFile_; }

    // The set of the last start goes; with calibration on, the descriptor at `path` is read and
    // a set built on it. A descriptor that cannot be used switches calibration off, the set
    // built all the same. A descriptor that raises leaves no set.
    CalibrationStep Start(const std::string& path);

    // A map file can be opened: calibration is on and a start built a set.
    bool CanOpenMap() const { return enabled_ && set_; }
    // The map file at `path` into the set, checked against the descriptor `descriptorFile` and
    // the ECU; it is the current map once the ECU holds the same.
    MapOpening OpenMap(const std::string& descriptorFile, const std::string& path,
                       TransferObserver& progress, const PasswordPrompt& askPassword);
    MapSaving SaveMap() const;
    MapSaving SaveMapAs(const std::string& chosen) const;
    // Before the program ends, with a current map: whether to save it.
    std::optional<CalibrationNotice> SaveMapQuestion() const;

    // The throttle calibration's write after its OK, into a set a start built.
    ThrottleWriting WriteThrottle(bool writeAfterOk, TransferObserver& progress,
                                  const YesNoQuestion& askYesNo,
                                  const PasswordPrompt& askPassword) const;
    CalibrationNotice ThrottleSaveQuestion() const;
    MapSaving SaveThrottleMap(const std::string& chosen) const;

private:
    CalibrationWorkflow Workflow() const;

    const MessageList& messages_;
    const SerialSettings& serial_;
    bool enabled_ = false;
    std::unique_ptr<CalibrationDevice> device_;
    std::unique_ptr<Tabella> set_;
    std::string mapFile_;
};

} // namespace console
