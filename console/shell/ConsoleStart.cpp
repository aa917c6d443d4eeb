/*
 * Takes the console from a serial line to the device file that suits the ECU on it. IdentifyEcu
 * reads the codes, ConnectEcu compares them with the file in use and decides whether to keep it,
 * find another or ask, and Load or Use then reads the chosen file. The steps share the owner's
 * fields, which ConnectEcu changes only when a file was picked by the question.
 */
#include "console/shell/ConsoleStart.h"

#include "console/calibration/DeviceFileNames.h"
#include "console/live/ConsoleDevice.h"
#include "console/messages/MessageNumbers.h"
#include "console/messages/PortOpenDetail.h"
#include "console/shell/DeviceFileQuestion.h"
#include "console/shell/SettingsFields.h"
#include "platform/files/Files.h"

namespace console {

using namespace platform;

namespace {

const std::string kNoDevice = "NO_DEVICE";
// Below this rate the settings are taken to give no line of their own.
constexpr int kLowestSettingsRate = 4800;

} // namespace

// The fields and messages are kept by reference and must outlive this object; an owner that holds
// all three has to declare them first.
ConsoleStart::ConsoleStart(SettingsFields& fields, const MessageList& messages, InUse inUse)
    : fields_(fields), messages_(messages), inUse_(inUse) {}

ConsoleStart::Identification ConsoleStart::IdentifyEcu() const {
    Identification identification;
    switch (identification.ecu.Read(fields_.SerialSettings)) {
    case EcuIdentity::Result::PortFailed:
        identification.failure = PortFailure(identification.ecu.portError, messages_);
        break;
    case EcuIdentity::Result::NoAnswer:
        identification.failure = MessageFailure(Msg::EcuAnswersWrongly);
        break;
    case EcuIdentity::Result::QueryFailed:
        identification.failure = MessageFailure(Msg::EcuNotIdentified);
        break;
    case EcuIdentity::Result::Read:
        break;
    }
    return identification;
}

// Only a failed query gets the identification caption. An ECU that answers wrongly is shown under
// the serial port's, as is a port that would not open.
int ConsoleStart::Identification::FailureCaption() const {
    return failure && failure->Message() == Msg::EcuNotIdentified ? Msg::EcuIdentification
                                                                  : Msg::SerialPort;
}

// For Loaded, a name that cannot be parsed raises out of here; for Named, the same error only
// means that no code is known.
std::optional<std::string> ConsoleStart::CodeInUse() const {
    const std::string& file = fields_.ConsoleDeviceFile;
    if (inUse_ == InUse::Loaded)
        return ParseConsoleFileName(file).code;
    if (file.empty() || !FileExists(file))
        return std::nullopt;
    try {
        return ParseConsoleFileName(file).code;
    } catch (const EZirIzi&) {
        return std::nullopt;
    }
}

ConsoleStart::Outcome ConsoleStart::ConnectEcu(const EcuIdentity& ecu,
                                               const std::string& lastCalibrationFile,
                                               DeviceFileQuestion& question) {
    Outcome outcome;
    outcome.calibrationFile =
        CalibrationFileNameFor(ecu.calibrationCode, fields_.ConsoleDeviceFile);
    // Read before any field changes, so an error in the name leaves the fields as they were. An
    // empty result equals no code, so the search below then runs.
    const std::optional<std::string> inUse = CodeInUse();
    const bool ecusFile = inUse == ecu.consoleCode;
    // Both the descriptor and the device file must match. NO_DEVICE never counts as a match, even
    // when the new descriptor has that same name.
    if (lastCalibrationFile != kNoDevice && lastCalibrationFile == outcome.calibrationFile &&
        ecusFile) {
        outcome.result = Outcome::Result::Unchanged;
        return outcome;
    }
    outcome.calibrationPath = fields_.CalibrationFolder.empty()
                                  ? outcome.calibrationFile
                                  : fields_.CalibrationFolder + "/" + outcome.calibrationFile;
    if (ecusFile) {
        outcome.result = Outcome::Result::Ready;
        outcome.deviceFile = fields_.ConsoleDeviceFile;
        return outcome;
    }
    std::optional<std::string> path =
        FindConsoleDeviceFile(CurrentFolder(), ecu.consoleCode, fields_.ConsoleDeviceFile);
    // A file found in the folder is not stored in the fields here; that happens when it is loaded.
    // A picked one is stored at once.
    if (!path) {
        // The picked file is taken as it is, whatever code its name holds.
        path = question.AskForDeviceFile(ecu.consoleCode);
        if (path)
            fields_.ConsoleDeviceFile = *path;
    }
    if (!path)
        return outcome;
    outcome.result = Outcome::Result::Ready;
    outcome.deviceFile = *path;
    outcome.load = true;
    return outcome;
}

std::unique_ptr<ConsoleDevice> ConsoleStart::Load(const std::string& path) {
    return std::make_unique<ConsoleDevice>(ConsoleDevice::Load(path));
}

void ConsoleStart::ReadSerialSettingsFromDevice(const ConsoleDevice& device) {
    const SerialSettings& serial = fields_.SerialSettings;
    // Both conditions must hold: no port with rate 0 takes the device's record, while no port with
    // 9600, or COM1 with 0, stays as set.
    if (serial.portName.empty() && serial.baudRate < kLowestSettingsRate)
        device.Serial().ApplyTo(fields_.SerialSettings);
}

// The path is already in the fields when the serial record is applied, so it remains there if that
// record raises.
std::unique_ptr<ConsoleDevice> ConsoleStart::Use(const std::string& path) {
    std::unique_ptr<ConsoleDevice> device = Load(path);
    fields_.ConsoleDeviceFile = path;
    ReadSerialSettingsFromDevice(*device);
    return device;
}

} // namespace console
