#pragma once

#include <optional>
#include <string>

namespace platform {

// Files and folders as the programs use them: paths with '/', the current folder absolute.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
std::string CurrentFolder();
bool SetCurrentFolder(const std::string& path);
// Creates one folder (its parent must exist); true when it exists afterwards.
bool CreateFolder(const std::string& path);
// Creates a folder and those of its parents that are missing, each one made with `mode` (less
// the umask); 0 when the folder exists afterwards, else the system's error number.
int CreateFolders(const std::string& path, unsigned mode);
// Why a folder the programs keep their data in must not be used: "is a symbolic link",
// "belongs to another user" or "is not a folder"; empty when it is the user's own folder (or
// is not there). A link or a stranger's folder could send what we write where someone else
// chose.
std::string FolderRefusal(const std::string& path);

// The name of a file in `folder` whose name equals `name` ignoring ASCII case, preferring the
// exact spelling; files copied from a Windows PC keep whatever case they had there.
std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name);

// The part of a path after its last separator; '\' counts too, for names written on Windows.
std::string FileNamePart(const std::string& path);

// The folder of the installed data files (share/dravina beside the program's bin/ or libexec/), or
// empty when the program runs from elsewhere, a build tree for instance.
std::string InstalledDataFolder();

// The user's home: $HOME when it is an absolute path, else the home the password database gives
// the user; empty when neither does.
std::string HomeFolder();
// A base folder of the XDG rules: $VARIABLE when it is an absolute path (a relative one is
// ignored), else HomeFolder() + underHome; empty without a home.
std::string XdgBaseFolder(const char* variable, const char* underHome);
// The user's own data folder: $XDG_DATA_HOME/dravina when that is an absolute path, else
// ~/.local/share/dravina; empty without a home. Whether it exists is not checked.
std::string UserDataFolder();

// Local time stamps for file names: "ddmmyyyy" and "hhnnss".
struct LocalStamp {
    std::string date;
    std::string time;
};
LocalStamp LocalTimeStamp();

} // namespace platform
