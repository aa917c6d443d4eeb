#pragma once

#include "platform/production/StoreAddress.h"

#include <string>

namespace platform {

// Where this station's production records go and under which station name. Read from a small
// file of its own, $XDG_CONFIG_HOME/dravina/production.conf, lines of NAME=VALUE:
//   PRODUCTION_DB=postgresql://station@records.example/line1
//   STATION=EOL-2
// A --record-db on the command line wins over the file. Without either, an SQLite file in the
// user's data folder.
struct ProductionSettings {
    StoreAddress store;
    std::string station;
    // The records that could not be stored yet, a JSON object a line; one file per store.
    std::string queuePath;
    // The one queue of every store that older versions kept; its records are not sent
    // anywhere, since they do not say their store. Empty: none to look for.
    std::string sharedQueuePath;
    // The store was named (--record-db, production.conf): reading it never makes it.
    bool named = false;
    // Why the settings cannot be used (a broken file): every record then waits in the queue.
    std::string error;

    // Never throws: a broken file's reason goes into `error`.
    static ProductionSettings Load(const std::string& recordDb = {});
    // $XDG_DATA_HOME/dravina, else ~/.local/share/dravina.
    static std::string DataFolder();
    // $XDG_CONFIG_HOME/dravina/production.conf, else under ~/.config.
    static std::string ConfigFile();
};

} // namespace platform
