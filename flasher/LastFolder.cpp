#include "flasher/LastFolder.h"

#include "platform/files/Files.h"
#include "platform/files/SafeFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace flasher {

using namespace platform;

namespace {

const std::string kKey = "OPEN_FOLDER=";

} // namespace

std::string LastFolder::File() {
    const std::string base = XdgBaseFolder("XDG_CONFIG_HOME", "/.config");
    return base.empty() ? base : base + "/dravina/fessolt.conf";
}

std::string LastFolder::OldFile() {
    const std::string data = UserDataFolder();
    return data.empty() ? data : data + "/fessolt.conf";
}

std::string LastFolder::Remembered() {
    const std::string file = File();
    return FileExists(file) ? Load(file) : Load(OldFile());
}

std::string LastFolder::Load(const std::string& file) {
    std::ifstream in(file);
    std::string line, folder;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The last line wins; a relative path means nothing here.
        if (line.compare(0, kKey.size(), kKey) == 0 && line.size() > kKey.size() &&
            line[kKey.size()] == '/')
            folder = line.substr(kKey.size());
    }
    return folder;
}

std::string LastFolder::Save(const std::string& file, const std::string& folder) {
    if (folder.empty() || folder.front() != '/' ||
        folder.find_first_of("\r\n") != std::string::npos)
        return "\"" + folder + "\" cannot be written as one absolute path";
    const size_t slash = file.find_last_of('/');
    // A bare file name or one directly under the root has no folder to make. 0700 keeps new
    // folders to the user.
    if (slash != std::string::npos && slash > 0) {
        if (const int error = CreateFolders(file.substr(0, slash), 0700))
            return std::strerror(error);
    }
    SafeFileWriter writer(file);
    if (writer.IsOpen() && writer.Write(kKey + folder + "\n") && writer.Commit())
        return {};
    // Falls back to EIO so that a failure without an error number is not described as success.
    return std::strerror(writer.Error() != 0 ? writer.Error() : EIO);
}

std::string LastFolder::DialogStart(const std::string& remembered, const std::string& userData,
                                    const std::string& installed) {
    if (!remembered.empty() && FolderExists(remembered))
        return remembered;
    if (!userData.empty() && FolderExists(userData))
        return userData;
    return installed;
}

} // namespace flasher
