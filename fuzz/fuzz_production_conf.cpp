// production.conf: ProductionSettings::Load never throws; a file it cannot use is reported by
// its path, and the records then still have a station and a queue; a shared store's address is
// never shown with its password.
#include "FuzzFiles.h"
#include "platform/production/ProductionSettings.h"

#include <cstdlib>
#include <string>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::UseFolderAsHome();
    const std::string file = ProductionSettings::ConfigFile();
    if (file.rfind(fuzz::Folder(), 0) != 0)
        std::abort();
    ::unlink(file.c_str());
    const std::string written = fuzz::WriteFile("production.conf", data, size);
    if (::rename(written.c_str(), file.c_str()) != 0)
        std::abort();

    const ProductionSettings settings = ProductionSettings::Load();
    if (!settings.error.empty() && settings.error.rfind(file, 0) != 0)
        std::abort();
    // Each store has a queue of its own; settings that cannot be read have one that is never
    // sent anywhere.
    const std::string queue = settings.error.empty() ? settings.store.QueueFileName()
                                                     : "production-queue-unsettled.jsonl";
    if (settings.station.empty() ||
        settings.queuePath != ProductionSettings::DataFolder() + "/" + queue)
        std::abort();
    const StoreAddress& store = settings.store;
    if (store.path.empty())
        std::abort();
    if (store.kind == StoreAddress::Kind::PostgreSQL) {
        if (store.host.empty() || store.port < 0 || store.port > 65535)
            std::abort();
        // No password before the host: user and host only ("user@host").
        const std::string shown = store.Shown();
        const std::size_t start = shown.find("://") + 3;
        const std::string authority = shown.substr(start, shown.find_first_of("/?", start) - start);
        const std::size_t at = authority.rfind('@');
        if (start < 3 ||
            (at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos))
            std::abort();
    }
    // The command line's store wins over the file's and keeps its station.
    const ProductionSettings given = ProductionSettings::Load("given.sqlite");
    if (given.station != settings.station ||
        (settings.error.empty() &&
         (!given.error.empty() || given.store.kind != StoreAddress::Kind::SQLite ||
          given.store.path != "given.sqlite")))
        std::abort();
    return 0;
}
