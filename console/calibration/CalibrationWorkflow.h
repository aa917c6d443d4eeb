#pragma once

#include "console/calibration/Tabella.h"
#include "console/link/ComPort.h"
#include "console/link/SerialSettings.h"

#include <optional>
#include <string>
#include <utility>

namespace console {

class MessageList;
class TransferObserver;

// The message box a calibration command ends with, its texts taken from the message list.
struct CalibrationNotice {
    enum class Kind { Error, Warning, Information };

    std::string text;
    std::string caption;
    Kind kind;

    bool operator==(const CalibrationNotice&) const = default;
};

// What opening a map file came to.
struct MapOpening {
    enum class Result {
        // The first line carries no map file's tag.
        NotAMapFile,
        // The file's calibration code is not the loaded descriptor's.
        OtherCalibrationCode,
        // The set did not take the file.
        NotLoaded,
        // The ECU's calibration could not be read to compare.
        EcuNotRead,
        DiffersFromEcu,
        SameAsEcu,
    };

    Result result;
    CalibrationNotice notice;

    // The file is the current map now: the set holds it and the ECU holds the same.
    bool Current() const { return result == Result::SameAsEcu; }
};

// What a save of the calibration set came to.
struct MapSaving {
    bool saved = false;
    // The file written, or the one that could not be.
    std::string path;
    // None when a success goes untold.
    std::optional<CalibrationNotice> notice;
};

// What writing the throttle calibration's set into the ECU came to.
struct ThrottleWriting {
    enum class Result {
        // The console device file asks for no write after OK.
        Skipped,
        Written,
        Failed,
    };

    Result result;
    // The failure's box.
    std::optional<CalibrationNotice> notice;

    // A set the ECU did not take is not offered for saving.
    bool OffersSave() const { return result != Result::Failed; }
};

// The main window's calibration commands without the window: a map file checked against the
// descriptor and the ECU, the set saved as a map file, and the throttle calibration's write and
// save. Each step returns what it came to and the box that tells of it; the window shows the
// boxes and its dialogs. The set, the progress window and the password dialog are the caller's.
class CalibrationWorkflow {
public:
    // The messages must outlive the workflow; the transfers take the port from `serial`.
    CalibrationWorkflow(const MessageList& messages, SerialSettings serial)
        : messages_(messages), serial_(std::move(serial)) {}

    // Reads the map file into the set (its current block cleared first) once its tag and its
    // code, which must be the descriptor's, are right; then reads the ECU's calibration into a
    // copy and compares. The set keeps what it read in any case. Raises EZirIzi for a
    // descriptor name that names no descriptor.
    MapOpening OpenMap(Tabella& set, const std::string& descriptorFile, const std::string& path,
                       TransferObserver& progress, const PasswordPrompt& askPassword) const;

    // The set into `path` as it is (the current map file), or into the name chosen in the save
    // dialog; without a set or a name nothing is saved.
    MapSaving SaveMap(Tabella* set, const std::string& path) const;
    MapSaving SaveMapAs(Tabella* set, const std::string& chosen) const;

    // After the throttle calibration's OK: the whole set into the ECU when the console device
    // file asks for it, with the transfer's password question.
    ThrottleWriting WriteThrottle(Tabella& set, bool writeAfterOk, TransferObserver& progress,
                                  const YesNoQuestion& askYesNo,
                                  const PasswordPrompt& askPassword) const;
    // The Yes/No question whether to save the calibrated set as a map file.
    CalibrationNotice ThrottleSaveQuestion() const;
    // The calibrated set into the name chosen in the save dialog; only a failure is told.
    MapSaving SaveThrottleMap(Tabella* set, const std::string& chosen) const;

    // The save dialog's default extension: a name without one gets ".mpp".
    static std::string WithMapExtension(const std::string& chosen);

private:
    CalibrationNotice Notice(int text, int caption, CalibrationNotice::Kind kind) const;
    MapOpening Opening(MapOpening::Result result) const;
    // Saves and tells how it went under `caption`; without a success message a success goes
    // untold.
    MapSaving SaveMapTo(Tabella* set, const std::string& path, int failure,
                        std::optional<int> success, int caption) const;

    const MessageList& messages_;
    SerialSettings serial_;
};

} // namespace console
