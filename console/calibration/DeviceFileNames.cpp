#include "console/calibration/DeviceFileNames.h"

#include "console/live/ConsoleDevice.h"
#include "platform/files/Files.h"

#include <cctype>

namespace console {

using namespace platform;

namespace {

const std::string kNoDevice = "NO_DEVICE";
constexpr std::size_t kMaxCodeLength = 8;

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

DeviceFileName Parse(const std::string& path, const std::string& extension,
                     const std::string& prefix) {
    if (path == kNoDevice)
        return {kNoDevice, kNoDevice};
    const std::string upper = Upper(path);
    if (upper.find(extension) == std::string::npos)
        throw EZirIzi("Bad DB Id");
    const std::string name = FileNamePart(upper);
    // The code starts after the prefix, or where a prefix would have ended when there is none.
    const auto prefixAt = name.find(prefix);
    const std::size_t start =
        prefixAt == std::string::npos ? prefix.size() - 1 : prefixAt + prefix.size();
    const auto code = ConsoleDevice::CodeAt(name, start);
    // A '$' before the code's place leaves no code at all.
    if (!code || name.find('$') < start || code->empty() || code->size() > kMaxCodeLength)
        throw EZirIzi("Bad DB Id");
    return {*code, name};
}

} // namespace

DeviceFileName ParseConsoleFileName(const std::string& path) {
    return Parse(path, ".DCN", "CNS_");
}

DeviceFileName ParseCalibrationFileName(const std::string& path) {
    return Parse(path, ".DGN", "GEN_");
}

std::string DeviceSuffix(const std::string& consoleDeviceFile) {
    const auto dollar = consoleDeviceFile.rfind('$');
    return dollar == std::string::npos ? consoleDeviceFile : consoleDeviceFile.substr(dollar + 1);
}

std::string CalibrationSuffix(const std::string& consoleDeviceFile) {
    const std::string s = DeviceSuffix(consoleDeviceFile);
    const auto dot = consoleDeviceFile.rfind('.');
    const std::string e =
        dot == std::string::npos ? consoleDeviceFile : consoleDeviceFile.substr(dot + 1);
    // The extension's 1-based place in the suffix by a plain search; the characters before
    // the extension's length from the end are kept.
    const auto found = s.find(e);
    const std::size_t position = found == std::string::npos ? 0 : found + 1;
    const std::size_t keep = position <= s.size() ? s.size() - position : 0;
    return s.substr(0, keep) + ".DGN";
}

std::string ConsoleFileNameFor(const std::string& consoleCode,
                               const std::string& consoleDeviceFile) {
    return "CNS_" + consoleCode + "$" + DeviceSuffix(consoleDeviceFile);
}

std::string CalibrationFileNameFor(const std::string& calibrationCode,
                                   const std::string& consoleDeviceFile) {
    return "GEN_" + calibrationCode + "$" + CalibrationSuffix(consoleDeviceFile);
}

} // namespace console
