/*
 * Opens a port of its own, tests for an answer, then asks for the codes in turn; the first failure
 * ends the exchange and picks the Result.
 */
#include "console/shell/EcuIdentity.h"

#include "console/link/ComPort.h"

namespace console {

EcuIdentity::Result EcuIdentity::Read(const SerialSettings& settings) {
    ComPort port(settings);
    if (port.Status() != 0) {
        portError = port.OpenError();
        return Result::PortFailed;
    }
    if (!port.Ping())
        return Result::NoAnswer;
    if (!port.ReadCalibrationCode(calibrationCode) || !port.ReadConsoleCode(consoleCode) ||
        !port.ReadCodeV(codeV))
        return Result::QueryFailed;
    return Result::Read;
}

} // namespace console
