#include "console/live/DataLogger.h"

#include "console/live/MyFile.h"
#include "console/live/PacchettoCons.h"
#include "console/live/ValueText.h"
#include "console/messages/MessageNumbers.h"
#include "platform/files/Files.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace console {

using namespace platform;

namespace {

const std::string kDataFolder = "DatiCons";

bool CanEnter(const std::string& folder) {
    return FolderExists(folder) && ::access(folder.c_str(), X_OK) == 0;
}

void HeaderLine(const PacchettoCons& packet, std::string& line) {
    line.clear();
    for (int i = 0; i < packet.QuantityCount(); ++i) {
        line += packet.QuantityAt(i)->Name();
        line += '\t';
    }
    line += "\r\n";
}

void ValuesLine(const PacchettoCons& packet, std::string& line) {
    line.clear();
    for (int i = 0; i < packet.QuantityCount(); ++i) {
        if (i > 0)
            line += '\t';
        AppendValueText(packet, i, line);
    }
    line += "\r\n";
}

} // namespace

DataLogger::DataLogger(std::string startFolder) : startFolder_(std::move(startFolder)) {}

DataLogger::~DataLogger() = default;

std::string DataLogger::DataFolder(const std::string& startFolder) {
    if (FileNamePart(startFolder) == kDataFolder)
        return startFolder;
    const std::string folder = startFolder + "/" + kDataFolder;
    if (!CanEnter(folder) && !(CreateFolder(folder) && CanEnter(folder)))
        return startFolder;
    // The path as the system names the folder once inside it.
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(folder, error);
    return error ? folder : real.string();
}

MessageFailure DataLogger::WriteFailure(const std::string& path, int error) {
    return {Msg::RecordingStopped, path + ": " + std::generic_category().message(error)};
}

bool DataLogger::Start(const PacchettoCons& packet, std::uint32_t tick) {
    const LocalStamp stamp = LocalTimeStamp();
    const std::string folder = folder_.empty() ? DataFolder(startFolder_) : folder_;
    const std::string stem = folder + "/_Data" + stamp.date + stamp.time;
    tutPath_ = stem + ".tut";
    medPath_ = stem + ".med";
    recording_ = true;
    CloseFiles();
    tutFile_ = std::make_unique<MyFile>(tutPath_, "w");
    medFile_ = std::make_unique<MyFile>(medPath_, "w");
    HeaderLine(packet, line_);
    if (!Write(*medFile_, medPath_, line_) || !Write(*tutFile_, tutPath_, line_))
        return false;
    ValuesLine(packet, line_);
    if (!Write(*tutFile_, tutPath_, line_))
        return false;
    NewPeriod(packet, tick);
    return true;
}

bool DataLogger::Add(const PacchettoCons& packet, std::uint32_t tick) {
    ValuesLine(packet, line_);
    if (!Write(*tutFile_, tutPath_, line_))
        return false;
    if (tick == periodMark_) {
        ++samples_;
        const double n = samples_;
        for (int i = 0; i < packet.QuantityCount(); ++i) {
            Variabile* avg = averaged_->QuantityAt(i);
            avg->SetRaw(packet.QuantityAt(i)->Raw() / n + avg->Raw() * (n - 1) / n);
        }
        return true;
    }
    // The frame that closes a period only opens the next one.
    ValuesLine(*averaged_, line_);
    if (!Write(*medFile_, medPath_, line_))
        return false;
    NewPeriod(packet, tick);
    return true;
}

void DataLogger::NewPeriod(const PacchettoCons& packet, std::uint32_t tick) {
    averaged_ = std::make_unique<PacchettoCons>(packet);
    periodMark_ = tick;
    samples_ = 0;
}

void DataLogger::Stop() {
    recording_ = false;
    CloseFiles();
}

bool DataLogger::Write(MyFile& file, const std::string& path, const std::string& line) {
    if (file.Write(line))
        return true;
    // A recording whose lines are lost must not look like one that goes on: it ends here.
    failedPath_ = path;
    error_ = file.Error();
    Stop();
    return false;
}

void DataLogger::CloseFiles() {
    tutFile_.reset();
    medFile_.reset();
}

} // namespace console
