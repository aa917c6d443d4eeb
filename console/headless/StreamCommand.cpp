/*
 * Runs the console on a device file, either showing frames live or recording them. The file comes
 * from the options or, failing that, from the identity read from the ECU, and the packet built
 * from it drives a HeadlessRun. The outcome's counts and paths are reported first and its failures
 * are thrown as CommandError only afterwards, so a run that broke off still hands over what it
 * achieved.
 */
#include "console/headless/StreamCommand.h"

#include "console/headless/CommandError.h"
#include "console/headless/CommandOutput.h"
#include "console/headless/CommandSession.h"
#include "console/headless/HeadlessRun.h"
#include "console/live/BuildConsolePacket.h"
#include "console/live/ConsoleDevice.h"
#include "console/live/DataLogger.h"
#include "console/live/PacchettoCons.h"
#include "console/messages/MessageNumbers.h"
#include "console/shell/ShellOptions.h"
#include "platform/files/Files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace console {

using namespace platform;

namespace {

// The folder a recording goes into, made with its parents when it is missing.
std::string RecordingFolder(const std::string& folder) {
    std::error_code error;
    // This overload reports failure through the error code instead of throwing, so the check below
    // can word it.
    std::filesystem::create_directories(folder, error);
    // The folder is checked as well as the code; when the code is clear but no folder is there,
    // the text for ENOTDIR is used.
    if (error || !FolderExists(folder))
        throw CommandError::Unusable("cannot make the folder " + folder + ": " +
                                     (error ? error.message() : std::strerror(ENOTDIR)));
    // Makes the path independent of the current folder and folds its dots: rec/../out under
    // /home/a gives /home/a/out.
    return std::filesystem::absolute(folder).lexically_normal().string();
}

} // namespace

void StreamCommand::Run(CommandSession& session, bool record) {
    const ShellOptions& options = session.Options();
    CommandOutput& output = session.Output();
    QJsonObject& result = output.Result();
    std::string path = options.device;
    // With a device given in the options the identity is not read and no device is selected here,
    // so the session must already hold one for the calls below.
    if (path.empty()) {
        const EcuIdentity ecu = session.ReadIdentity();
        path = session.DeviceFileFor(ecu);
        if (path.empty())
            throw CommandError::Unusable(session.Text(Msg::NoDeviceFileForCode) + " " +
                                         CurrentFolder() + ": " + ecu.consoleCode);
        // Selects the device only when the session holds none or its file is a different one.
        if (path != session.DeviceFile() || !session.Device())
            session.UseDevice(path);
    }
    session.Device()->CheckLoaded();
    const std::unique_ptr<PacchettoCons> packet = BuildConsolePacket(*session.Device());
    if (!packet)
        throw CommandError::Unusable(session.Text(Msg::CannotUseDeviceFile) + FileNamePart(path));
    // Made before the run starts, so a folder that cannot be made stops the command before
    // anything is recorded. It stays empty for a live run or when no folder was given.
    const std::string folder =
        record && !options.folder.empty() ? RecordingFolder(options.folder) : std::string();
    result["console_device_file"] = CommandOutput::JsonText(path);

    result["quantities"] = HeadlessRun::QuantitiesJson(*packet);
    // The frames follow as they come, inside the one document; the run's members after them.
    JsonStream* frames = options.json && !record ? &output.StreamArray("frames") : nullptr;
    HeadlessRun::Outcome outcome;
    {
        // The inner block ends the run object's life before the members that follow the frames are
        // set.
        HeadlessRun run(record ? HeadlessRun::Mode::Record : HeadlessRun::Mode::Live, *packet,
                        output.Out(), frames);
        outcome = run.Run({session.StartFolder(), path, session.Serial(), folder, record},
                          session.Messages(), *packet, options.seconds);
    }
    result["frames_accepted"] = outcome.framesAccepted;
    result["bad_checksums"] = outcome.badChecksums;
    result["stopped_on_request"] = outcome.stoppedBySignal;
    if (record) {
        result["tut"] = CommandOutput::JsonPath(outcome.tutPath);
        result["med"] = CommandOutput::JsonPath(outcome.medPath);
        output.Row(session.Text(Msg::File), outcome.tutPath);
        output.Row(session.Text(Msg::File), outcome.medPath);
    }
    output.Row(session.Text(Msg::FramesAccepted), std::to_string(outcome.framesAccepted));
    output.Row(session.Text(Msg::Errors) + " " + session.Text(Msg::Checksum),
               std::to_string(outcome.badChecksums));
    if (outcome.stoppedBySignal)
        output.Line(session.Text(Msg::StoppedOnRequest));
    // Only the first failure found is thrown: the run's own error, then a file that could not be
    // written, then a recording without frames.
    if (outcome.error)
        throw CommandError::Link(*outcome.error);
    if (!outcome.failedPath.empty())
        throw CommandError::Unusable(
            DataLogger::WriteFailure(outcome.failedPath, outcome.failedError)
                .TextIn(session.Messages()));
    // Checked last, because an earlier failure explains missing files better.
    if (record && outcome.tutPath.empty())
        throw CommandError::Link({MessageFailure::kNoMessage, "no frame came to record"});
}

} // namespace console
