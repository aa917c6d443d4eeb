/*
 * Works out which store a station's records go to, under which station name, and which queue file
 * they wait in. Load sets defaults first, reads the configuration file over them line by line, and
 * lets the caller's address win over the file's. The helpers report trouble by throwing; Load
 * catches it all in one place and turns it into the `error` text. The queue's path is chosen last,
 * because it depends on both the final store and that error.
 */
#include "platform/production/ProductionSettings.h"

#include "platform/files/Files.h"
#include "platform/files/RegularFile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Blanks inside stay: " EOL 2\r" gives "EOL 2". After the first search has found a character the
// second must find one too, so the length cannot wrap.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// One byte less than the buffer is offered, because a name cut to fit need not end in a NUL; the
// last zero byte then ends it.
std::string HostName() {
    std::vector<char> name(256, '\0');
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name.data();
}

// A station's name goes into every record; a file of a few settings is small.
constexpr std::size_t kMaxStationLength = 255;
// An address or a path: the system's longest path.
constexpr std::size_t kMaxStoreLength = 4095;
constexpr std::uintmax_t kMaxFileSize = 64 * 1024;

// The file's text; empty when there is no file. Throws std::invalid_argument naming the file
// when it cannot be used: not a regular file, too big, unreadable.
std::string ConfigText(const std::string& file) {
    RegularFile in(file);
    switch (in.Refused()) {
    case RegularFile::Refusal::None:
        break;
    case RegularFile::Refusal::CannotOpen:
        // Having no file is the normal case of a station with defaults, not an error.
        if (in.Error() == ENOENT || in.Error() == ENOTDIR)
            return {};
        throw std::invalid_argument(file + ": " + std::system_category().message(in.Error()));
    case RegularFile::Refusal::Folder:
        throw std::invalid_argument(file + ": it is a folder");
    case RegularFile::Refusal::Special:
        throw std::invalid_argument(file + ": it is " + in.Kind());
    }
    const auto tooBig = [&](std::uintmax_t size) {
        return std::invalid_argument(file + ": too big: " + std::to_string(size) +
                                     " bytes; at most " + std::to_string(kMaxFileSize));
    };
    // The size is checked before reading and again after each piece, since a file can grow in
    // between. Exactly 65536 bytes still pass, and the text never gets more than one buffer beyond
    // that.
    if (in.Size() > kMaxFileSize)
        throw tooBig(in.Size());
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = in.Read(buffer, sizeof buffer)) != 0;) {
        if (got < 0)
            throw std::invalid_argument(file + ": " + std::system_category().message(in.Error()));
        text.append(buffer, static_cast<std::size_t>(got));
        // It grew while it was read.
        if (text.size() > kMaxFileSize)
            throw tooBig(text.size());
    }
    return text;
}

} // namespace

std::string ProductionSettings::DataFolder() {
    return UserDataFolder();
}

// Empty when no base folder is known, rather than a path that would start at the root.
std::string ProductionSettings::ConfigFile() {
    const std::string base = XdgBaseFolder("XDG_CONFIG_HOME", "/.config");
    return base.empty() ? base : base + "/dravina/production.conf";
}

ProductionSettings ProductionSettings::Load(const std::string& recordDb) {
    ProductionSettings settings;
    // These defaults stand when the file is missing or sets nothing, and also after a failure,
    // when `error` tells the caller not to use the store.
    settings.station = HostName();
    settings.sharedQueuePath = DataFolder() + "/production-queue.jsonl";
    settings.store = StoreAddress::SQLiteFile(DataFolder() + "/production.sqlite");

    const std::string file = ConfigFile();
    std::string configured;
    try {
        std::istringstream in(ConfigText(file));
        std::string line;
        // Blank lines and comments count too, so the number in a message is the one an editor
        // shows.
        for (int number = 1; in && std::getline(in, line); ++number) {
            const std::string where = file + ", line " + std::to_string(number) + ": ";
            // A value goes into every record and into paths: no byte may cut or bend it.
            for (const char c : line)
                if (std::iscntrl(static_cast<unsigned char>(c)) && c != '\t' && c != '\r')
                    throw std::invalid_argument(where +
                                                (c == '\0' ? "a NUL byte" : "a control character"));
            line = Trimmed(line);
            if (line.empty() || line[0] == '#')
                continue;
            // Only the first "=" splits the line, so an address may hold more of them:
            // "PRODUCTION_DB=a=b" gives the value "a=b".
            const auto equals = line.find('=');
            const std::string name = Trimmed(line.substr(0, equals));
            const std::string value =
                equals == std::string::npos ? std::string() : Trimmed(line.substr(equals + 1));
            if (equals == std::string::npos)
                throw std::invalid_argument(where + "wants NAME=VALUE");
            if (name == "PRODUCTION_DB" && value.size() > kMaxStoreLength)
                throw std::invalid_argument(where + "PRODUCTION_DB is " +
                                            std::to_string(value.size()) + " bytes long; at most " +
                                            std::to_string(kMaxStoreLength));
            if (name == "STATION" && value.size() > kMaxStationLength)
                throw std::invalid_argument(where + "STATION is " + std::to_string(value.size()) +
                                            " bytes long; at most " +
                                            std::to_string(kMaxStationLength));
            // The last line of a name wins, with one difference: an empty STATION is passed over
            // and keeps the earlier name, while an empty PRODUCTION_DB takes back an earlier
            // address.
            if (name == "PRODUCTION_DB")
                configured = value;
            else if (name == "STATION" && !value.empty())
                settings.station = value;
            else if (name != "STATION")
                throw std::invalid_argument(where + "unknown setting " + name);
        }
        // The file has been read by now even when `recordDb` is given, because the station's name
        // comes from it as well.
        if (!recordDb.empty())
            settings.store = StoreAddress::Parse(recordDb);
        else if (!configured.empty())
            try {
                settings.store = StoreAddress::Parse(configured);
            } catch (const std::invalid_argument& error) {
                // The parser does not know where the address came from, so the file's name is put
                // in front; an address from `recordDb` is reported without one.
                throw std::invalid_argument(file + ": " + error.what());
            }
        // Comes after parsing, so it stays false when the address was refused.
        settings.named = !recordDb.empty() || !configured.empty();
    } catch (const std::exception& error) {
        settings.error = error.what();
    }
    // Records of settings that cannot be read wait apart: sending them to the store of the next
    // good settings could be the wrong store.
    settings.queuePath = DataFolder() + "/" +
                         (settings.error.empty() ? settings.store.QueueFileName()
                                                 : std::string("production-queue-unsettled.jsonl"));
    return settings;
}

} // namespace platform
