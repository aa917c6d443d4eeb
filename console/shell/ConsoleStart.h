#pragma once

#include "console/messages/MessageFailure.h"
#include "console/shell/EcuIdentity.h"

#include <memory>
#include <optional>
#include <string>

namespace console {

class ConsoleDevice;
class DeviceFileQuestion;
class MessageList;
struct SettingsFields;

// The console's start, for the window and the commands alike: identifies the ECU, finds the
// console device file for its console code (or asks for one), names the calibration descriptor
// that goes with it, loads a device file and applies its serial record. The fields it works on
// are its owner's: the device file in use, the calibration folder and the serial line.
class ConsoleStart {
public:
    // What the name of the device file in use means when it is not the ECU's.
    enum class InUse {
        // The file the console has loaded, or remembers having loaded: its name must be a
        // device file name ("Bad DB Id" otherwise), and it stands for its code even when the
        // file has gone since.
        Loaded,
        // A file a command was pointed to, if any: when it is missing or its name holds no
        // console code, the ECU's own file is looked for.
        Named,
    };

    struct Identification {
        // The codes as far as they were read.
        EcuIdentity ecu;
        // Message 38 (with the port's cause), 40 or 42; none once the three codes are read.
        std::optional<MessageFailure> failure;
        // The caption of the failure's box: message 32 for a query, 109 for the port.
        int FailureCaption() const;
    };

    struct Outcome {
        enum class Result {
            // The same ECU as at the last start, with the same files: nothing is to be loaded,
            // nothing written, and the calibration of the last start stays.
            Unchanged,
            // No device file for the ECU's console code in the folder, and none was picked.
            NoDeviceFile,
            // `deviceFile` is the one to work with.
            Ready,
        };
        Result result = Result::NoDeviceFile;
        // Ready: the ECU's device file; `load` when it is not the file in use.
        std::string deviceFile;
        bool load = false;
        // The calibration descriptor that goes with this ECU, and where it is looked for.
        std::string calibrationFile;
        std::string calibrationPath;
        // Ready: the calibration of the last start goes, and the descriptor at calibrationPath
        // is the one to load when calibration is on.
        bool calibrationStays() const { return result != Result::Ready; }
    };

    ConsoleStart(SettingsFields& fields, const MessageList& messages, InUse inUse);

    // One exchange on the serial line of the fields: the ECU's three codes.
    Identification IdentifyEcu() const;
    // The device file for the identified ECU: the file in use when it is the ECU's, else the one
    // of its code in the current folder (ignoring case), else the one `question` gives, which
    // becomes the file in use. `lastCalibrationFile` is the descriptor named at the last start
    // ("NO_DEVICE" or empty: none). The Loaded file's name raises EZirIzi "Bad DB Id" when it
    // is none, before anything changed.
    Outcome ConnectEcu(const EcuIdentity& ecu, const std::string& lastCalibrationFile,
                       DeviceFileQuestion& question);

    // The console device file at `path` as its load left it, even when it failed: the dialogs
    // read it as it is, and each part raises its error where it is used.
    static std::unique_ptr<ConsoleDevice> Load(const std::string& path);
    // The device file's serial record takes the place of serial settings that give no port and
    // a rate below 4800 (with settings that name a port, or a rate of 4800 or more, nothing
    // changes). Raises the record's error after what was read before it.
    void ReadSerialSettingsFromDevice(const ConsoleDevice& device);
    // For a command: Load, then `path` is the file in use and its serial record applies.
    std::unique_ptr<ConsoleDevice> Use(const std::string& path);

private:
    // The console code of the file in use, as InUse reads it; none when it holds none.
    std::optional<std::string> CodeInUse() const;

    SettingsFields& fields_;
    const MessageList& messages_;
    const InUse inUse_;
};

} // namespace console
