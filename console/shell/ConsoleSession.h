#pragma once

#include "console/calibration/CalibrationSession.h"
#include "console/messages/MessageList.h"
#include "console/shell/ConsoleSettings.h"
#include "console/shell/ConsoleStart.h"
#include "console/shell/SettingsFields.h"

#include <memory>
#include <optional>
#include <string>

namespace console {

class ConsoleDevice;
class DeviceFileQuestion;
class MessageFileQuestion;
class PacchettoCons;

// A box that tells of a settings file the system refused, in the console's texts.
struct SettingsWarning {
    std::string text;
    std::string caption;

    bool operator==(const SettingsWarning&) const = default;
};

// The console's state for the whole life of its main window, and the window's work on it that
// shows nothing: the settings file and the fields it fills, the message file and the language
// switch, the console device file with its packet, the console start's steps and the calibration.
// The window maps what each step comes to onto its controls and boxes.
class ConsoleSession {
public:
    ConsoleSession();
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // The settings file of `startFolder`, a default one written first when there is none. A
    // file that cannot be read or parsed raises EAppCfg.
    void Open(const std::string& startFolder);
    // The window's create step: the serial line's defaults, no packet, calibration off.
    void Reset();

    // ---- the settings file
    ConsoleSettings::ReadResult ReadSettings();
    // Saves the fields and the packet's shown flags. A save the system refuses leaves the file
    // as it was and gives "Save <path>: <cause>"; the settings stay in memory.
    std::optional<std::string> WriteSettings();
    // The same, with the warning that the console goes on with the settings only in memory.
    std::optional<SettingsWarning> WriteSettingsOrWarning();
    // The same as the program ends, with the question whether to end all the same.
    std::optional<SettingsWarning> WriteSettingsAtExit();

    // ---- the message file
    // Loads the message file of the settings. While there is none, `question` is asked until
    // it gives one; that one is then loaded and told as chosen. A file that cannot be read or
    // parsed raises EAppCfg, the list left empty.
    void LoadMessages(MessageFileQuestion& question);
    // The language switch: the file `question` gives becomes the message file and is loaded.
    // False when it gives none: nothing changed.
    bool SwitchLanguage(MessageFileQuestion& question);

    // ---- the console device file
    // The file at `path` in place of the loaded device, as its load left it even when it failed
    // (the load's error then raises, the file in use unchanged); it is the file in use then.
    void LoadDevice(const std::string& path);
    // The old packet goes, and the loaded device's is built; false when it yields none. Raises
    // the packet's errors with no packet left.
    bool BuildPacket();
    // The settings' shown flags onto the packet; true when the window must close (there is no
    // settings document).
    bool ApplyChannelSettings();
    // The device file's serial record, when the settings give no line of their own.
    void ReadSerialSettingsFromDevice();

    // ---- the console start
    ConsoleStart::Identification IdentifyEcu() const;
    // The device file for the identified ECU (ConsoleStart::ConnectEcu); the descriptor it names
    // is remembered for the next start.
    ConsoleStart::Outcome ConnectEcu(const EcuIdentity& ecu, DeviceFileQuestion& question);

    SettingsFields& Fields() { return fields_; }
    const SettingsFields& Fields() const { return fields_; }
    const std::string& StartFolder() const { return startFolder_; }
    MessageList& Messages() { return messages_; }
    const MessageList& Messages() const { return messages_; }
    // The calibration descriptor named at the last start; empty before the first.
    const std::string& CalibrationFile() const { return calibrationFile_; }
    const ConsoleDevice* Device() const { return device_.get(); }
    PacchettoCons* ConsolePacket() const { return packet_.get(); }
    CalibrationSession& Calibration() { return calibration_; }
    const CalibrationSession& Calibration() const { return calibration_; }

private:
    std::optional<SettingsWarning> WriteSettingsTelling(int text);

    ConsoleSettings settings_;
    SettingsFields fields_;
    std::string startFolder_;
    MessageList messages_;
    ConsoleStart start_{fields_, messages_, ConsoleStart::InUse::Loaded};
    std::string calibrationFile_;
    std::unique_ptr<ConsoleDevice> device_;
    std::unique_ptr<PacchettoCons> packet_;
    CalibrationSession calibration_{messages_, fields_.SerialSettings};
};

} // namespace console
