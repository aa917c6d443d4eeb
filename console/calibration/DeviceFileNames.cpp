#include "console/calibration/DeviceFileNames.h"

#include "platform/files/Files.h"

#include <cctype>

namespace {

const std::string kNoDevice = "NO_DEVICE";
constexpr int kMaxCodeLength = 8;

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
    // 1-based positions, 0 when absent, as the names were always taken apart.
    const auto prefixAt = name.find(prefix);
    const auto dollarAt = name.find('$');
    const long c = prefixAt == std::string::npos ? 0 : static_cast<long>(prefixAt) + 1;
    const long d = dollarAt == std::string::npos ? 0 : static_cast<long>(dollarAt) + 1;
    const long start = c + static_cast<long>(prefix.size());
    const long length = d - start;
    if (length < 1 || length > kMaxCodeLength)
        throw EZirIzi("Bad DB Id");
    return {name.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length)),
            name};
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
