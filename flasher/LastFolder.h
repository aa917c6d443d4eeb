#pragma once

#include <string>

namespace flasher {

// The folder of the last program file opened, kept between runs in the user's settings folder,
// in fessolt.conf: a line OPEN_FOLDER=<absolute path>.
class LastFolder {
public:
    // $XDG_CONFIG_HOME/dravina/fessolt.conf (~/.config/dravina/fessolt.conf).
    static std::string File();
    // Where older versions kept it: platform::UserDataFolder() + "/fessolt.conf".
    static std::string OldFile();
    // The remembered folder: from File(), or from OldFile() until File() has been written.
    static std::string Remembered();
    // The folder the file remembers; empty when there is no file or it names none.
    static std::string Load(const std::string& file);
    // Writes the file anew (its folder made at need); empty when done, else why not.
    static std::string Save(const std::string& file, const std::string& folder);
    // Where the open dialog starts: the remembered folder while it exists, else the user's data
    // folder when it exists, else the installed data files (empty: none, the dialog's own
    // choice).
    static std::string DialogStart(const std::string& remembered, const std::string& userData,
                                   const std::string& installed);
};

} // namespace flasher
