#pragma once

#include <string>
#include <vector>

namespace console {

// The installed files copied into a user's data folder, each with the SHA-256 of the copy as it
// was made, kept in the folder's manifest: a later installation can then tell a copy the user
// never touched, which it replaces by the new file, from one the user edited, which stays as it
// is and is named once.
class SeededFiles {
public:
    // The manifest's name in the data folder; a hidden file, out of the file dialogs' way.
    static constexpr const char* kManifest = ".seeded";

    // Reads the manifest of `folder`; none yet is an empty one.
    explicit SeededFiles(std::string folder);

    // True when the folder has a manifest.
    bool Known() const { return known_; }
    // Records that `name` was copied in with the bytes of the installed `source`.
    void Seeded(const std::string& name, const std::string& source);
    // A folder seeded before manifests were kept: the copies still equal to the installed files
    // of `shipped` are taken as seeded, so that the next installation reaches them.
    void Adopt(const std::string& shipped);

    struct Refresh {
        // Unchanged copies replaced by the installed file that differs from them.
        std::vector<std::string> replaced;
        // Copies the user changed while the installed file changed too, named for the first
        // time (full paths of the copies).
        std::vector<std::string> keptEdited;
        // Copies that could not be replaced, each with the reason.
        std::vector<std::string> failed;
    };
    // Brings the copies up to the installed files of `shipped`, as above.
    Refresh Update(const std::string& shipped);
    // Writes the manifest when it changed; empty when done, else why not.
    std::string Save();

    // Copies `source` over `target` through a temporary, so that a crash leaves the old file or
    // the new one; empty when done, else why not.
    static std::string CopyIn(const std::string& source, const std::string& target);

private:
    struct Entry {
        std::string name;
        std::string seeded; // SHA-256 of the copy as made
        std::string told;   // SHA-256 of the installed file the user was last told about
    };
    Entry* Find(const std::string& name);

    std::string folder_;
    std::vector<Entry> entries_;
    bool known_ = false;
    bool changed_ = false;
};

} // namespace console
