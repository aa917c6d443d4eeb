#include "platform/production/ProductionSettings.h"

#include "platform/files/Files.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string HostName() {
    std::vector<char> name(256, '\0');
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name.data();
}

} // namespace

std::string ProductionSettings::DataFolder() {
    return UserDataFolder();
}

std::string ProductionSettings::ConfigFile() {
    return XdgBaseFolder("XDG_CONFIG_HOME", "/.config") + "/dravina/production.conf";
}

ProductionSettings ProductionSettings::Load(const std::string& recordDb) {
    ProductionSettings settings;
    settings.station = HostName();
    settings.sharedQueuePath = DataFolder() + "/production-queue.jsonl";
    settings.store = StoreAddress::SQLiteFile(DataFolder() + "/production.sqlite");

    const std::string file = ConfigFile();
    std::string configured;
    try {
        std::ifstream in(file);
        std::string line;
        for (int number = 1; in && std::getline(in, line); ++number) {
            line = Trimmed(line);
            if (line.empty() || line[0] == '#')
                continue;
            const auto equals = line.find('=');
            const std::string name = Trimmed(line.substr(0, equals));
            const std::string value =
                equals == std::string::npos ? std::string() : Trimmed(line.substr(equals + 1));
            const std::string where = file + ", line " + std::to_string(number) + ": ";
            if (equals == std::string::npos)
                throw std::invalid_argument(where + "wants NAME=VALUE");
            if (name == "PRODUCTION_DB")
                configured = value;
            else if (name == "STATION" && !value.empty())
                settings.station = value;
            else if (name != "STATION")
                throw std::invalid_argument(where + "unknown setting " + name);
        }
        if (!recordDb.empty())
            settings.store = StoreAddress::Parse(recordDb);
        else if (!configured.empty())
            try {
                settings.store = StoreAddress::Parse(configured);
            } catch (const std::invalid_argument& error) {
                throw std::invalid_argument(file + ": " + error.what());
            }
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
