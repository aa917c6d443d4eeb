#pragma once

#include "platform/production/ProductionRecord.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The records that wait for one store, a JSON object a line in a file of the user's. A lock
// file beside it lets the programs and their copies append and send at the same time: a line
// is added whole, and lines leave only once the store holds them. A record may have two lines,
// its start and its end; the end replaces the start when they are sent.
//
// The files are never opened through a link, never made where one stood, and refused when they
// belong to another user: a link planted in the data folder must not redirect a record.
class RecordQueue {
public:
    // `store` names the store in every line added, so a file found without its name (an older
    // version's) can still be told apart.
    explicit RecordQueue(std::string path, std::string store = {});

    // Adds the record as one line; false, with the reason, when the file cannot be written.
    bool Append(const ProductionRecord& record, std::string& error);

    struct Sent {
        // Lines that were no record, moved to the ".bad" file beside the queue.
        int quarantined = 0;
        // Why the queue could not be read or sent (a link, another user's file); empty if none.
        std::string refused;
    };
    // Hands every waiting record to `send` (the latest line of each) while no one else appends
    // or sends; when `send` returns without throwing, the file is emptied.
    Sent Send(const std::function<void(const std::vector<ProductionRecord>&)>& send);
    // How many records wait; a file that cannot be read counts none, and says why in `error`.
    int Count(std::string* error = nullptr) const;
    // The store its first line names; empty when none does.
    std::string StoreNamed() const;
    const std::string& Path() const { return path_; }
    std::string BadPath() const { return path_ + ".bad"; }

private:
    std::string path_;
    std::string store_;
};

} // namespace platform
