#pragma once

#include "platform/production/ProductionRecord.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The records that wait for their store, a JSON object a line in a file of the user's. A
// lock file beside it lets the programs and their copies append and send at the same time:
// a line is added whole, and lines leave only once the store holds them.
class RecordQueue {
public:
    explicit RecordQueue(std::string path);

    // Adds the record as one line; false, with the reason, when the file cannot be written.
    bool Append(const ProductionRecord& record, std::string& error);
    // Hands every waiting record to `send` while no one else appends or sends; when `send`
    // returns without throwing, the file is emptied. Lines that are no record are moved to a
    // file beside it (".bad"), kept for a person to look at.
    void Send(const std::function<void(const std::vector<ProductionRecord>&)>& send);
    // How many records wait.
    int Count() const;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace platform
