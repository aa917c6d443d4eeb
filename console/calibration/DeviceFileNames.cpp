/*
 * Splits device file names into a code and an upper-cased name, and builds the names of matching
 * files from a code and the console device file in use. The builders keep the suffix of the file
 * in use and replace just the code; the calibration name gets the same suffix with its own
 * extension. The folder search matches names without regard to case and scans for a candidate when
 * no device file is in use. No state is kept between calls.
 */
#include "console/calibration/DeviceFileNames.h"

#include "console/live/ConsoleDevice.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace console {

using namespace platform;

namespace {

const std::string kNoDevice = "NO_DEVICE";
constexpr std::size_t kMaxCodeLength = 8;

// toupper is undefined for negative values other than EOF, hence the cast for chars above 127.
std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

DeviceFileName Parse(const std::string& path, const std::string& extension,
                     const std::string& prefix) {
    // Compared before upper-casing, so just this exact spelling skips the extension and code
    // checks.
    if (path == kNoDevice)
        return {kNoDevice, kNoDevice};
    const std::string upper = Upper(path);
    if (upper.find(extension) == std::string::npos)
        throw EZirIzi("Bad DB Id");
    const std::string name = FileNamePart(upper);
    // The code starts after the prefix, or where a prefix would have ended when there is none.
    const auto prefixAt = name.find(prefix);
    // With "CNS_" found at 0 the code starts at 4; without the prefix the start is 3.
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

// A name without '$' comes back whole.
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
    // For the suffix "01.DCN", "DCN" is found at 3, so position is 4, keep is 6 - 4 = 2 and the
    // result is "01.DGN". Position 0 keeps the whole suffix.
    const std::size_t position = found == std::string::npos ? 0 : found + 1;
    const std::size_t keep = position <= s.size() ? s.size() - position : 0;
    return s.substr(0, keep) + ".DGN";
}

std::string ConsoleFileNameFor(const std::string& consoleCode,
                               const std::string& consoleDeviceFile) {
    return "CNS_" + consoleCode + "$" + DeviceSuffix(consoleDeviceFile);
}

std::optional<std::string> FindConsoleDeviceFile(const std::string& folder,
                                                 const std::string& consoleCode,
                                                 const std::string& consoleDeviceFile) {
    if (!consoleDeviceFile.empty()) {
        const auto found =
            FindFileNoCase(folder, ConsoleFileNameFor(consoleCode, consoleDeviceFile));
        return found ? std::optional(folder + "/" + *found) : std::nullopt;
    }
    const std::string stem = Upper("CNS_" + consoleCode + "$");
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty scan and so no result,
    // not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const std::string upper = Upper(name);
        // The length test comes first: it demands at least one character between '$' and the
        // extension, and keeps size() - 4 from wrapping.
        if (upper.size() > stem.size() + 4 && upper.compare(0, stem.size(), stem) == 0 &&
            upper.compare(upper.size() - 4, 4, ".DCN") == 0 && entry.is_regular_file(error))
            names.push_back(name);
    }
    if (names.empty())
        return std::nullopt;
    // Directory order is unspecified, so the smallest name makes the choice repeatable. Names keep
    // their case on disk, and the comparison is case-sensitive.
    return folder + "/" + *std::min_element(names.begin(), names.end());
}

std::string CalibrationFileNameFor(const std::string& calibrationCode,
                                   const std::string& consoleDeviceFile) {
    return "GEN_" + calibrationCode + "$" + CalibrationSuffix(consoleDeviceFile);
}

} // namespace console
