#pragma once

#include "platform/Exception.h"
#include "platform/production/ProductionRecord.h"
#include "platform/production/ProductionSettings.h"
#include "platform/production/StoreAddress.h"

#include <string>
#include <vector>

namespace console {

class MessageList;

// The sheet cannot be made or written; the text says why.
class EServiceSheet : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// The page a workshop files or hands over for one ECU: its identification, every operation
// the production record holds for it, the trouble codes read and cleared, the end-of-line
// fields a write changed, and the downloads with their program file and kernel.
class ServiceSheet {
public:
    // The records of the engine number, and of the frame number too when one is given, oldest
    // first. Raises platform::StoreError when the store cannot be read.
    static std::vector<platform::ProductionRecord> Records(const platform::StoreAddress& store,
                                                           const std::string& engine,
                                                           const std::string& frame);

    // The name a sheet is suggested under: "ServiceSheet_" and the engine number, whose
    // characters other than letters, digits, '-' and '_' become '_', and ".pdf".
    static std::string FileName(const std::string& engine);

    // The sheet of `records` (oldest first) in the texts of `messages`, printed at `printedAt`
    // (UTC, as the records' times are written) from the store `storeShown`.
    ServiceSheet(std::vector<platform::ProductionRecord> records, const MessageList& messages,
                 std::string engine, std::string storeShown, std::string printedAt);

    // The sheet of `records` as the window and the command print it: now, from the store of
    // `settings`, naming how many records still wait in that store's queue.
    static ServiceSheet PrintedNow(std::vector<platform::ProductionRecord> records,
                                   const MessageList& messages, std::string engine,
                                   const platform::ProductionSettings& settings);

    // How many records wait in the store's queue: they may be of this ECU, and the sheet says
    // so under its identification. None is said for 0.
    void SetQueued(int waiting) { queued_ = waiting; }
    int Queued() const { return queued_; }

    // Writes the PDF to `path` through a temporary renamed over it; how many pages it has.
    // Raises EServiceSheet when it cannot be written, and for a symbolic link at `path`.
    int Write(const std::string& path) const;

private:
    std::string Text(int message) const;

    std::vector<platform::ProductionRecord> records_;
    const MessageList& messages_;
    std::string engine_;
    std::string storeShown_;
    std::string printedAt_;
    int queued_ = 0;
};

} // namespace console
