#pragma once

#include <string>
#include <vector>

namespace platform {

// What became of a production record handed to its store.
struct RecordOutcome {
    enum class Kept { Stored, Queued, Lost };
    Kept kept = Kept::Stored;
    // Why the store did not take it (Queued), or why neither store nor queue did (Lost).
    std::string reason;
    // Records of earlier operations that reached the store with this one.
    int sentFromQueue = 0;
    // Records that wait in the queue afterwards, this one included.
    int waiting = 0;
    // What else a person must know of the queue: lines moved aside as unreadable, a queue file
    // refused, an older version's queue left alone.
    std::vector<std::string> notes;
};

} // namespace platform
