/*
 * Decides which folder the console works in and gets the user's data folder ready for it. Enter
 * asks ChooseHere, which feeds the state of the current folder to the rule in Choose, and only the
 * answer UserData leads on to Prepare and the change of folder. A folder that cannot be made, is
 * refused or cannot be entered ends in an exception, while trouble with a single installed file is
 * only listed in the result.
 */
#include "console/shell/StartFolder.h"

#include "console/shell/ConsoleSettings.h"
#include "console/shell/SeededFiles.h"
#include "platform/files/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

// lstat does not follow links, so a symbolic link whose target is gone still counts as an entry
// and no copy is made over it.
bool AnyEntry(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

// The order of the tests is the priority: a given folder wins over --user-folder. A read-only
// folder that holds settings still gives Current; one with neither settings nor write access gives
// UserData.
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
    Prepared prepared{folder, {}, {}};
    // With nothing to copy from, the folder is ready as it is, and no record of seeded files is
    // read or written.
    if (shipped.empty())
        return prepared;
    SeededFiles seeded(folder);
    // A folder with settings has been the console's before: what is there is the user's, and
    // only the copies the user never changed follow a new installation.
    if (FileExists(ConsoleSettings::PathIn(folder))) {
        if (!seeded.Known())
            seeded.Adopt(shipped);
    } else {
        std::error_code error;
        std::filesystem::directory_iterator entries(shipped, error);
        if (error) {
            prepared.notSeeded.push_back(shipped + ": " + error.message());
            return prepared;
        }
        for (const std::filesystem::directory_entry& entry : entries) {
            const std::string name = entry.path().filename().string();
            const std::string target = folder + "/" + name;
            // Whatever already has the name in the user's folder stays untouched and is not
            // recorded as seeded.
            if (!FileExists(entry.path().string()) || AnyEntry(target))
                continue;
            // Only a copy that succeeded is recorded, so a failed one is not taken for a file the
            // user was given.
            const std::string reason = SeededFiles::CopyIn(entry.path().string(), target);
            if (reason.empty())
                seeded.Seeded(name, entry.path().string());
            else
                prepared.notSeeded.push_back(target + ": " + reason);
        }
    }
    SeededFiles::Refresh refresh = seeded.Update(shipped);
    prepared.keptEdited = std::move(refresh.keptEdited);
    for (std::string& failed : refresh.failed)
        prepared.notSeeded.push_back(std::move(failed));
    // A record that cannot be saved is reported like a failed copy; the folder itself remains
    // usable.
    if (const std::string reason = seeded.Save(); !reason.empty())
        prepared.notSeeded.push_back(folder + "/" + SeededFiles::kManifest + ": " + reason);
    return prepared;
}

StartFolder::Prepared StartFolder::Enter(bool userFolderAsked) {
    if (ChooseHere(false, userFolderAsked) != Place::UserData)
        return {CurrentFolder(), {}, {}};
    Prepared prepared = Prepare(UserDataFolder(), InstalledDataFolder());
    if (!SetCurrentFolder(prepared.folder))
        throw std::runtime_error(Failure("enter", prepared.folder, errno));
    return prepared;
}

std::string DialogStart(const std::string& startFolder) {
    std::error_code error;
    // Compares the folders themselves, not their spelling, so a link to the data folder matches
    // too. If the comparison fails, the result is false and the installed folder is tried next.
    if (std::filesystem::equivalent(startFolder, UserDataFolder(), error))
        return startFolder;
    const std::string shipped = InstalledDataFolder();
    return shipped.empty() ? CurrentFolder() : shipped;
}

} // namespace console
