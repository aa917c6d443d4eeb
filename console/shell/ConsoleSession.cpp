/*
 * Keeps the state behind the main window and passes the work on to the settings, start and
 * calibration objects it owns. Open has to come before ReadSettings, which fills the fields that
 * the other steps read and change. LoadDevice then sets the device, BuildPacket makes the packet
 * from it, and ApplyChannelSettings marks that packet. ConnectEcu only says which device file to
 * use; loading it is left to the caller.
 */
#include "console/shell/ConsoleSession.h"

#include "console/live/BuildConsolePacket.h"
#include "console/live/ConsoleDevice.h"
#include "console/live/PacchettoCons.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/Text.h"
#include "console/shell/LoadMessages.h"
#include "console/shell/MessageFileQuestion.h"

namespace console {

ConsoleSession::ConsoleSession() = default;
ConsoleSession::~ConsoleSession() = default;

void ConsoleSession::Open(const std::string& startFolder) {
    startFolder_ = startFolder;
    settings_.Open(startFolder);
}

// The loaded device, the messages and the remaining fields stay as they are.
void ConsoleSession::Reset() {
    fields_.SerialSettings = SerialSettings();
    packet_.reset();
    calibration_.SetEnabled(false);
}

ConsoleSettings::ReadResult ConsoleSession::ReadSettings() {
    return settings_.ReadSettings(fields_);
}

std::optional<std::string> ConsoleSession::WriteSettings() {
    return settings_.TryWriteSettings(fields_, packet_.get());
}

std::optional<SettingsWarning> ConsoleSession::WriteSettingsTelling(int text) {
    const std::optional<std::string> failure = WriteSettings();
    if (!failure)
        return std::nullopt;
    return SettingsWarning{*failure + "\n" + Text(messages_, text),
                           Text(messages_, AddedMessage::SettingsCaption)};
}

std::optional<SettingsWarning> ConsoleSession::WriteSettingsOrWarning() {
    return WriteSettingsTelling(AddedMessage::SettingsKeptInMemory);
}

std::optional<SettingsWarning> ConsoleSession::WriteSettingsAtExit() {
    return WriteSettingsTelling(AddedMessage::ExitWithoutSaving);
}

void ConsoleSession::LoadMessages(MessageFileQuestion& question) {
    if (LoadConsoleMessages(fields_.MessagesFile, messages_))
        return;
    question.MessageFileMissing();
    // The console shows no text without a message file: the question comes back until a file
    // is picked.
    std::optional<std::string> picked;
    while (!(picked = question.AskForMessageFile()))
        ;
    // The name is stored before the nested call because that call loads whatever the fields name.
    // If the picked file turns out to be missing too, the nested call asks again.
    fields_.MessagesFile = *picked;
    LoadMessages(question);
    question.MessageFileChosen();
}

bool ConsoleSession::SwitchLanguage(MessageFileQuestion& question) {
    const std::optional<std::string> picked = question.AskForMessageFile();
    if (!picked)
        return false;
    fields_.MessagesFile = *picked;
    LoadMessages(question);
    return true;
}

// The packet is not touched here, so BuildPacket has to follow before it matches the new device.
void ConsoleSession::LoadDevice(const std::string& path) {
    // What the load left stands even when it failed: the dialogs read it as it is.
    device_ = ConsoleStart::Load(path);
    device_->CheckLoaded();
    fields_.ConsoleDeviceFile = path;
}

bool ConsoleSession::BuildPacket() {
    // Dropped first, so that an error raised by the build cannot leave the previous device's
    // packet in place. A device must have been loaded by then.
    packet_.reset();
    packet_ = BuildConsolePacket(*device_);
    return packet_ != nullptr;
}

// Needs a packet, so it may only follow a BuildPacket that gave true.
bool ConsoleSession::ApplyChannelSettings() {
    return settings_.ApplyChannelSettings(*packet_).closeWindow;
}

void ConsoleSession::ReadSerialSettingsFromDevice() {
    start_.ReadSerialSettingsFromDevice(*device_);
}

ConsoleStart::Identification ConsoleSession::IdentifyEcu() const {
    return start_.IdentifyEcu();
}

ConsoleStart::Outcome ConsoleSession::ConnectEcu(const EcuIdentity& ecu,
                                                 DeviceFileQuestion& question) {
    ConsoleStart::Outcome outcome = start_.ConnectEcu(ecu, calibrationFile_, question);
    // An Unchanged outcome carries the name already held. NoDeviceFile does store its name,
    // although nothing is loaded.
    if (outcome.result != ConsoleStart::Outcome::Result::Unchanged)
        calibrationFile_ = outcome.calibrationFile;
    return outcome;
}

} // namespace console
