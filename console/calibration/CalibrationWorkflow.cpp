/*
 * Runs each calibration command as a chain of steps that ends at the first failure and returns the
 * outcome with its message box instead of showing it. Opening a map goes from the file's tag to
 * its code, then into the caller's set and finally to a comparison with the ECU. The saves all
 * meet in SaveMapTo, which decides whether the set was saved and which box tells of it.
 */
#include "console/calibration/CalibrationWorkflow.h"

#include "console/calibration/DeviceFileNames.h"
#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "platform/files/Files.h"

namespace console {

using namespace platform;

namespace {

using Kind = CalibrationNotice::Kind;
using Result = MapOpening::Result;

} // namespace

MapOpening CalibrationWorkflow::OpenMap(Tabella& set, const std::string& descriptorFile,
                                        const std::string& path, TransferObserver& progress,
                                        const PasswordPrompt& askPassword) const {
    const std::optional<std::string> fileCode = Tabella::MapFileCode(path);
    if (!fileCode)
        return Opening(Result::NotAMapFile);
    // Parsed only once the tag is found, so a file that is no map gives NotAMapFile even when the
    // descriptor's name would raise.
    const std::string expected = ParseCalibrationFileName(descriptorFile).code;
    if (*fileCode != expected) {
        MapOpening opening = Opening(Result::OtherCalibrationCode);
        // With file code A1 and descriptor code B2 the box reads: the message, ": A1 ; ", the ECU
        // code label, " :B2", then the closing message.
        opening.notice.text += ": " + *fileCode + " ; " + messages_.At(Msg::EcuCalibrationCode) +
                               " :" + expected + messages_.At(Msg::MapNotForThisEcu);
        return opening;
    }
    // Both checks above return before this point, so a file with a wrong tag or code leaves the
    // set untouched.
    set.ClearBlock();
    if (!set.LoadMap(path))
        return Opening(Result::NotLoaded);
    // The file becomes the current map only when the ECU holds exactly the same.
    Tabella ecu = set;
    // The ECU's data goes into the copy, so the set still holds the file's contents when the read
    // fails or the two differ.
    if (!ecu.ReadFromEcu(serial_, progress, askPassword))
        return Opening(Result::EcuNotRead);
    return Opening(ecu.Equals(set) ? Result::SameAsEcu : Result::DiffersFromEcu);
}

MapSaving CalibrationWorkflow::SaveMap(Tabella* set, const std::string& path) const {
    return SaveMapTo(set, path, Msg::CannotSaveMap, Msg::MapSaved, Msg::SaveMap);
}

MapSaving CalibrationWorkflow::SaveMapAs(Tabella* set, const std::string& chosen) const {
    return SaveMap(set, WithMapExtension(chosen));
}

ThrottleWriting CalibrationWorkflow::WriteThrottle(Tabella& set, bool writeAfterOk,
                                                   TransferObserver& progress,
                                                   const YesNoQuestion& askYesNo,
                                                   const PasswordPrompt& askPassword) const {
    if (!writeAfterOk)
        return {ThrottleWriting::Result::Skipped, std::nullopt};
    if (!set.WriteToEcu(serial_, progress, askYesNo, askPassword))
        return {ThrottleWriting::Result::Failed,
                Notice(Msg::CannotWriteCalibration, Msg::ThrottleCalibration, Kind::Error)};
    return {ThrottleWriting::Result::Written, std::nullopt};
}

CalibrationNotice CalibrationWorkflow::ThrottleSaveQuestion() const {
    return Notice(Msg::SaveCalibrationToMap, Msg::ThrottleCalibration, Kind::Information);
}

MapSaving CalibrationWorkflow::SaveThrottleMap(Tabella* set, const std::string& chosen) const {
    return SaveMapTo(set, WithMapExtension(chosen), Msg::CannotSaveCalibratedMap, std::nullopt,
                     Msg::ThrottleCalibration);
}

std::string CalibrationWorkflow::WithMapExtension(const std::string& chosen) {
    // Only the last part of the path is searched, so a dot in a folder name does not count:
    // maps.v2/idle becomes maps.v2/idle.mpp, while idle.bin stays as it is.
    return FileNamePart(chosen).find('.') == std::string::npos ? chosen + ".mpp" : chosen;
}

CalibrationNotice CalibrationWorkflow::Notice(int text, int caption, Kind kind) const {
    return {messages_.At(text), messages_.At(caption), kind};
}

// Another code's text goes on after its message.
MapOpening CalibrationWorkflow::Opening(Result result) const {
    // There is no default, so a compiler that checks enum switches can point out a Result added
    // without a box.
    switch (result) {
    case Result::NotAMapFile:
    case Result::NotLoaded:
        return {result, Notice(Msg::NotAMapFile, Msg::OpenMap, Kind::Error)};
    case Result::OtherCalibrationCode:
        return {result, Notice(Msg::MapFileCode, Msg::OpenMap, Kind::Error)};
    case Result::EcuNotRead:
        return {result, Notice(Msg::CannotReadCalibration, Msg::MapCheck, Kind::Error)};
    case Result::DiffersFromEcu:
        return {result, Notice(Msg::MapDiffersFromEcu, Msg::MapCheck, Kind::Warning)};
    case Result::SameAsEcu:
        break;
    }
    return {result, Notice(Msg::MapMatchesEcu, Msg::MapCheck, Kind::Information)};
}

MapSaving CalibrationWorkflow::SaveMapTo(Tabella* set, const std::string& path, int failure,
                                         std::optional<int> success, int caption) const {
    MapSaving saving;
    saving.path = path;
    // The order guards the call: a null set or an empty path ends the test before SaveMap is
    // reached.
    saving.saved = set && !path.empty() && set->SaveMap(path);
    if (!saving.saved)
        saving.notice = Notice(failure, caption, Kind::Error);
    else if (success)
        saving.notice = Notice(*success, caption, Kind::Information);
    return saving;
}

} // namespace console
