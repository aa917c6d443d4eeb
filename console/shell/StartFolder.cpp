#include "console/shell/StartFolder.h"

#include "console/shell/ConsoleSettings.h"
#include "platform/files/Files.h"
#include "platform/files/SafeFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace console {

using namespace platform;

namespace {

// What we create of the user's data folder is the user's alone, as the XDG rules ask.
constexpr unsigned kFolderMode = 0700;

std::string Failure(const char* what, const std::string& folder, int error) {
    return std::string("cannot ") + what + " the data folder \"" + folder +
           "\": " + std::strerror(error);
}

bool AnyEntry(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Empty when the copy is in place, else why not. A crash leaves at most a temporary.
std::string CopyIn(const std::string& source, const std::string& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return std::strerror(errno);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::strerror(EIO);
    SafeFileWriter writer(target);
    if (writer.IsOpen() && writer.Write(bytes) && writer.Commit())
        return {};
    return std::strerror(writer.Error() != 0 ? writer.Error() : EIO);
}

} // namespace

StartFolder::Place StartFolder::Choose(bool folderGiven, bool userFolderAsked, bool settingsHere,
                                       bool writableHere) {
    if (folderGiven)
        return Place::Given;
    if (userFolderAsked || (!settingsHere && !writableHere))
        return Place::UserData;
    return Place::Current;
}

StartFolder::Place StartFolder::ChooseHere(bool folderGiven, bool userFolderAsked) {
    const std::string here = CurrentFolder();
    return Choose(folderGiven, userFolderAsked, FileExists(ConsoleSettings::PathIn(here)),
                  ::access(here.c_str(), W_OK) == 0);
}

StartFolder::Prepared StartFolder::Prepare(const std::string& folder, const std::string& shipped) {
    if (const int error = CreateFolders(folder, kFolderMode))
        throw std::runtime_error(Failure("make", folder, error));
    // Settings, records and recordings go in there: only a folder of the user's own.
    if (const std::string refusal = FolderRefusal(folder); !refusal.empty())
        throw std::runtime_error("the data folder \"" + folder + "\" " + refusal + ", refused");
    Prepared prepared{folder, {}};
    // A folder with settings has been the console's before: what is there is the user's.
    if (shipped.empty() || FileExists(ConsoleSettings::PathIn(folder)))
        return prepared;
    std::error_code error;
    std::filesystem::directory_iterator entries(shipped, error);
    if (error) {
        prepared.notSeeded.push_back(shipped + ": " + error.message());
        return prepared;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string target = folder + "/" + name;
        if (!FileExists(entry.path().string()) || AnyEntry(target))
            continue;
        const std::string reason = CopyIn(entry.path().string(), target);
        if (!reason.empty())
            prepared.notSeeded.push_back(target + ": " + reason);
    }
    return prepared;
}

StartFolder::Prepared StartFolder::Enter(bool userFolderAsked) {
    if (ChooseHere(false, userFolderAsked) != Place::UserData)
        return {CurrentFolder(), {}};
    Prepared prepared = Prepare(UserDataFolder(), InstalledDataFolder());
    if (!SetCurrentFolder(prepared.folder))
        throw std::runtime_error(Failure("enter", prepared.folder, errno));
    return prepared;
}

std::string DialogStart(const std::string& startFolder) {
    std::error_code error;
    if (std::filesystem::equivalent(startFolder, UserDataFolder(), error))
        return startFolder;
    const std::string shipped = InstalledDataFolder();
    return shipped.empty() ? CurrentFolder() : shipped;
}

} // namespace console
