#pragma once

#include <string>
#include <vector>

namespace console {

// The folder the console works in: that of its settings file C_Cns.cfg and of its recordings.
// A shell started in a folder of its own keeps it; a console started from the desktop, or in a
// folder where it could keep no settings, works in the user's data folder, which is made and
// given the installed data files on first use.
class StartFolder {
public:
    enum class Place {
        Given,    // --start-folder, entered while the command line is read
        Current,  // the current folder, as the shell left it
        UserData, // platform::UserDataFolder()
    };
    static Place Choose(bool folderGiven, bool userFolderAsked, bool settingsHere,
                        bool writableHere);
    // The choice for the current folder as it is.
    static Place ChooseHere(bool folderGiven, bool userFolderAsked);

    struct Prepared {
        std::string folder;
        // The installed files that could not be copied in, each with the reason.
        std::vector<std::string> notSeeded;
        // The user's edited copies of installed files that have changed since, named once.
        std::vector<std::string> keptEdited;
    };
    // Makes `folder` with its missing parents and, while it holds no settings file, copies in
    // every file of `shipped` (none when empty) that it lacks. A copy the user never changed is
    // replaced when the installed file changes (see SeededFiles). Throws std::runtime_error
    // naming the folder and the system's reason when it cannot be made.
    static Prepared Prepare(const std::string& folder, const std::string& shipped);
    // The whole step for a console that was given no start folder: when the user data folder is
    // the choice, prepares it from the installed data files and makes it the current folder.
    // Throws std::runtime_error as Prepare does, or when the folder cannot be entered.
    static Prepared Enter(bool userFolderAsked);
};

// Where a file dialog with no file name starts: the user's data folder when the console works
// there (it holds the user's copies of the installed files), else the installed data files,
// else the current folder.
std::string DialogStart(const std::string& startFolder);

} // namespace console
