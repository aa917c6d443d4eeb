/*
 * Holds the calibration descriptor and the set built from it between console starts, and passes
 * each command on that set to a workflow made for the one call. Start drops both objects before it
 * builds new ones, so pointers taken earlier from Device() or Set() no longer hold. OpenMap and
 * WriteThrottle dereference the set and need a Start that built one, while the saves pass on a
 * null set and get a failure back. The path that OpenMap records is the one SaveMap writes to.
 */
#include "console/calibration/CalibrationSession.h"

#include "console/calibration/CalibrationDevice.h"
#include "console/calibration/DeviceFileNames.h"
#include "console/calibration/Tabella.h"
#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"

namespace console {

CalibrationSession::CalibrationSession(const MessageList& messages, const SerialSettings& serial)
    : messages_(messages), serial_(serial) {}

// Defined here because the header only declares CalibrationDevice, and unique_ptr needs the
// complete type to delete it.
CalibrationSession::~CalibrationSession() = default;

// The workflow copies the serial settings, so each command runs with the values they have when it
// is called.
CalibrationWorkflow CalibrationSession::Workflow() const {
    return CalibrationWorkflow(messages_, serial_);
}

CalibrationStep CalibrationSession::Start(const std::string& path) {
    set_.reset();
    device_.reset();
    CalibrationStep step;
    if (!enabled_)
        return step;
    const auto notice = [&](const std::string& text) {
        return CalibrationNotice{text, Text(messages_, Msg::CalibrationDescriptor),
                                 CalibrationNotice::Kind::Error};
    };
    std::string code;
    try {
        code = ParseCalibrationFileName(path).code;
    } catch (const EZirIzi&) {
        step.start = false;
        step.notice = notice(Text(messages_, Msg::CannotUseDescriptor));
        return step;
    }
    auto device = std::make_unique<CalibrationDevice>();
    // An exception from here leaves the session with neither device nor set, as both were reset
    // above and the new device is still local.
    const bool loaded = device->LoadDevice(path);
    step.multiMap = device->MultiMapWarning();
    if (!loaded) {
        step.notice = notice(Text(messages_, Msg::CannotUseDescriptor) + ": LoadDevice().");
        enabled_ = false;
    }
    // Built after a failed load too: a block size out of range then gives a set with block size 0
    // and one block.
    set_ = std::make_unique<Tabella>(device->BlockSize(), device->BlockAddresses(),
                                     device->BlockCount(), code);
    device_ = std::move(device);
    return step;
}

MapOpening CalibrationSession::OpenMap(const std::string& descriptorFile, const std::string& path,
                                       TransferObserver& progress,
                                       const PasswordPrompt& askPassword) {
    MapOpening opening = Workflow().OpenMap(*set_, descriptorFile, path, progress, askPassword);
    if (opening.Current())
        mapFile_ = path;
    return opening;
}

MapSaving CalibrationSession::SaveMap() const {
    return Workflow().SaveMap(set_.get(), mapFile_);
}

MapSaving CalibrationSession::SaveMapAs(const std::string& chosen) const {
    return Workflow().SaveMapAs(set_.get(), chosen);
}

std::optional<CalibrationNotice> CalibrationSession::SaveMapQuestion() const {
    if (mapFile_.empty() || !set_)
        return std::nullopt;
    return CalibrationNotice{Text(messages_, Msg::SaveMapQuestion) + mapFile_ + " ?",
                             Text(messages_, Msg::ExitCaption),
                             CalibrationNotice::Kind::Information};
}

ThrottleWriting CalibrationSession::WriteThrottle(bool writeAfterOk, TransferObserver& progress,
                                                  const YesNoQuestion& askYesNo,
                                                  const PasswordPrompt& askPassword) const {
    return Workflow().WriteThrottle(*set_, writeAfterOk, progress, askYesNo, askPassword);
}

CalibrationNotice CalibrationSession::ThrottleSaveQuestion() const {
    return Workflow().ThrottleSaveQuestion();
}

MapSaving CalibrationSession::SaveThrottleMap(const std::string& chosen) const {
    return Workflow().SaveThrottleMap(set_.get(), chosen);
}

} // namespace console
