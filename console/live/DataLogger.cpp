/*
 * Records decoded frames into three text files with a common stem: .tut gets a line per frame,
 * .med a line of averages per tick period, and .idx the frame count and time span. Start chooses
 * the folder, claims a free stem and writes the headers and the first frame; Add takes each later
 * frame, and Stop writes the last index and closes. Add uses the files and the averages that Start
 * left, so it may run only between a successful Start and Stop. A line lost from .tut or .med ends
 * the recording, with the path and error kept for the owner's message.
 */
#include "console/live/DataLogger.h"

#include "console/live/MyFile.h"
#include "console/live/PacchettoCons.h"
#include "console/live/ValueText.h"
#include "console/messages/MessageNumbers.h"
#include "platform/files/Files.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace console {

using namespace platform;

namespace {

const std::string kDataFolder = "DatiCons";
// Stems tried after the first before a recording gives up: "_2" to "_99".
constexpr int kMostStems = 99;

bool CanEnter(const std::string& folder) {
    // Search permission is what lets a path go through the folder. Write permission is not tested
    // here; a lack of it shows when the files are opened.
    return FolderExists(folder) && ::access(folder.c_str(), X_OK) == 0;
}

void HeaderLine(const PacchettoCons& packet, std::string& line) {
    line.clear();
    for (int i = 0; i < packet.QuantityCount(); ++i) {
        line += packet.QuantityAt(i)->Name();
        // A tab follows the last name too, unlike in ValuesLine: names A and B give "A", tab, "B",
        // tab, while their values have one tab between them.
        line += '\t';
    }
    line += "\r\n";
}

void ValuesLine(const PacchettoCons& packet, std::string& line) {
    line.clear();
    for (int i = 0; i < packet.QuantityCount(); ++i) {
        if (i > 0)
            line += '\t';
        // This can throw for a value that has no text. The line is built whole before Write gets
        // it, so no half line reaches a file.
        AppendValueText(packet, i, line);
    }
    line += "\r\n";
}

} // namespace

DataLogger::DataLogger(std::string startFolder) : startFolder_(std::move(startFolder)) {}

// Writes no last index: the owner calls Stop first, as the destructor of AcquisizioneTh does.
DataLogger::~DataLogger() = default;

std::string DataLogger::DataFolder(const std::string& startFolder) {
    if (FileNamePart(startFolder) == kDataFolder)
        return startFolder;
    const std::string folder = startFolder + "/" + kDataFolder;
    // Named as it is, so that Start refuses it by its name.
    if (!FolderRefusal(folder).empty() && FolderRefusal(folder) != "is not a folder")
        return folder;
    // The recordings are the user's alone.
    if (!CanEnter(folder) && !((::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) &&
                               FolderExists(folder) && CanEnter(folder)))
        return startFolder;
    // The path as the system names the folder once inside it.
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(folder, error);
    return error ? folder : real.string();
}

// Besides errno values, `error` may be one of the two folder marks set by Start, which the system
// has no text for.
MessageFailure DataLogger::WriteFailure(const std::string& path, int error) {
    std::string cause;
    switch (error) {
    case kFolderIsLink:
        cause = "the data folder is a symbolic link, refused";
        break;
    case kFolderOfAnotherUser:
        cause = "the data folder belongs to another user, refused";
        break;
    default:
        cause = std::generic_category().message(error);
        break;
    }
    return {Msg::RecordingStopped, path + ": " + cause};
}

bool DataLogger::Refused(const std::string& folder, int error) {
    failedPath_ = folder;
    error_ = error;
    Stop();
    return false;
}

bool DataLogger::OpenFiles(const std::string& stem) {
    for (int n = 1; n <= kMostStems; ++n) {
        const std::string name = n == 1 ? stem : stem + "_" + std::to_string(n);
        tutPath_ = name + ".tut";
        medPath_ = name + ".med";
        indexPath_ = name + ".idx";
        // EEXIST means the name is taken. Any other open error passes as success here and surfaces
        // at the first Write, which then reports the right path.
        tutFile_ = std::make_unique<MyFile>(tutPath_, "w");
        if (tutFile_->Error() == EEXIST)
            continue;
        medFile_ = std::make_unique<MyFile>(medPath_, "w");
        indexFile_ = std::make_unique<MyFile>(indexPath_, "w");
        if (medFile_->Error() != EEXIST && indexFile_->Error() != EEXIST)
            return true;
        // Taken in part: only what this recording made goes, nothing that was there.
        for (const auto& [file, path] :
             {std::pair{&tutFile_, tutPath_}, {&medFile_, medPath_}, {&indexFile_, indexPath_}})
            if ((*file)->Status() == 0)
                ::unlink(path.c_str());
        // Closed only after the loop above, which asks each file object whether it was opened. If
        // just the .med name was taken, the new .tut and .idx are removed and the next stem is
        // tried.
        CloseFiles();
    }
    failedPath_ = tutPath_;
    error_ = EEXIST;
    return false;
}

bool DataLogger::Start(const PacchettoCons& packet, std::uint32_t tick, Clock::time_point at) {
    const LocalStamp stamp = LocalTimeStamp();
    const std::string folder = folder_.empty() ? DataFolder(startFolder_) : folder_;
    recording_ = true;
    CloseFiles();
    // Only the data folder under the start folder is checked; one given through folder_ is used as
    // it is.
    if (folder_.empty() && folder == startFolder_ + "/" + kDataFolder) {
        const std::string refusal = FolderRefusal(folder);
        if (refusal == "is a symbolic link")
            return Refused(folder, kFolderIsLink);
        if (!refusal.empty())
            return Refused(folder, kFolderOfAnotherUser);
    }
    if (!OpenFiles(folder + "/_Data" + stamp.date + stamp.time)) {
        Stop();
        return false;
    }
    firstFrame_ = lastFrame_ = at;
    frames_ = 1;
    HeaderLine(packet, line_);
    // Write has already stopped the recording when it returns false, so the files are gone and the
    // caller must return at once.
    if (!Write(*medFile_, medPath_, line_) || !Write(*tutFile_, tutPath_, line_))
        return false;
    ValuesLine(packet, line_);
    if (!Write(*tutFile_, tutPath_, line_))
        return false;
    WriteIndex();
    NewPeriod(packet, tick);
    return true;
}

void DataLogger::WriteIndex() {
    if (!indexFile_)
        return;
    // Frames at 0, 50 and 100 ms give 3 frames and a span of 100000 microseconds, that is two
    // intervals of 50000.
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(lastFrame_ - firstFrame_).count();
    // A lost index only costs a reader the period: the recording goes on without it.
    indexFile_->Replace("frames\t" + std::to_string(frames_) + "\r\nspan_us\t" +
                        std::to_string(span) + "\r\n");
}

bool DataLogger::Add(const PacchettoCons& packet, std::uint32_t tick, Clock::time_point at) {
    ValuesLine(packet, line_);
    if (!Write(*tutFile_, tutPath_, line_))
        return false;
    ++frames_;
    lastFrame_ = at;
    // Frames with an equal tick form a period; a jump of several ticks still closes just one.
    if (tick == periodMark_) {
        ++samples_;
        const double n = samples_;
        for (int i = 0; i < packet.QuantityCount(); ++i) {
            Variabile* avg = averaged_->QuantityAt(i);
            // Running mean, which needs no stored sum. After an opening frame of 10, values 20 and
            // 30 give 20 at n = 1 and 30/2 + 20*1/2 = 25 at n = 2. The opening value stands only
            // while no other frame shares its tick.
            avg->SetRaw(packet.QuantityAt(i)->Raw() / n + avg->Raw() * (n - 1) / n);
        }
        return true;
    }
    // The frame that closes a period only opens the next one.
    ValuesLine(*averaged_, line_);
    if (!Write(*medFile_, medPath_, line_))
        return false;
    WriteIndex();
    NewPeriod(packet, tick);
    return true;
}

void DataLogger::NewPeriod(const PacchettoCons& packet, std::uint32_t tick) {
    // The copy has the same quantities as the packet, so ValuesLine can write the averages in the
    // columns of the header.
    averaged_ = std::make_unique<PacchettoCons>(packet);
    periodMark_ = tick;
    samples_ = 0;
}

void DataLogger::Stop() {
    // The index must be written before CloseFiles drops its file. A repeated Stop does nothing
    // more.
    if (recording_)
        WriteIndex();
    recording_ = false;
    CloseFiles();
}

bool DataLogger::Write(MyFile& file, const std::string& path, const std::string& line) {
    if (file.Write(line))
        return true;
    // A recording whose lines are lost must not look like one that goes on: it ends here.
    failedPath_ = path;
    // Read before Stop, which destroys the object `file` refers to.
    error_ = file.Error();
    Stop();
    return false;
}

void DataLogger::CloseFiles() {
    tutFile_.reset();
    medFile_.reset();
    indexFile_.reset();
}

} // namespace console
