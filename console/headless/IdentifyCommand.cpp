/*
 * Reads the ECU's codes once through the session and reports each of them twice, as a member of
 * the result and as a text row, then looks up the device file that goes with them.
 */
#include "console/headless/IdentifyCommand.h"

#include "console/headless/CommandOutput.h"
#include "console/headless/CommandSession.h"
#include "console/messages/MessageNumbers.h"
#include "platform/files/Files.h"

namespace console {

using namespace platform;

void IdentifyCommand::Run(CommandSession& session) {
    CommandOutput& output = session.Output();
    session.BeginRecord(platform::Operation::Identify);
    const EcuIdentity ecu = session.ReadIdentity();
    output.Result()["calibration_code"] = CommandOutput::JsonText(ecu.calibrationCode);
    output.Result()["console_code"] = CommandOutput::JsonText(ecu.consoleCode);
    output.Result()["third_code"] = CommandOutput::JsonText(ecu.codeV);
    output.Row(session.Text(Msg::CalibrationCode), ecu.calibrationCode);
    output.Row(session.Text(Msg::ConsoleCode), ecu.consoleCode);
    output.Row(session.Text(Msg::ThirdCode), ecu.codeV);
    // An empty path means that no device file was found. The result member is set either way,
    // while the text output then gives a message with the current folder.
    const std::string file = session.DeviceFileFor(ecu);
    output.Result()["console_device_file"] = CommandOutput::JsonPath(file);
    if (file.empty())
        output.Line(session.Text(Msg::NoDeviceFileForCode) + " " + CurrentFolder());
    else
        output.Row(session.Text(Msg::ConsoleDeviceFile), file);
}

} // namespace console
