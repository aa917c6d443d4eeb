#pragma once

#include "platform/Exception.h"
#include "platform/production/ProductionRecord.h"
#include "platform/production/StoreAddress.h"
#include "platform/production/StoreSchema.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The store cannot be reached or used; the text says which store and why.
class StoreError : public Exception {
public:
    using Exception::Exception;
};

// One connection to a production store through Qt SQL, used by the thread that made it.
class ProductionStore {
public:
    struct Filter {
        std::string engineNumber;
        std::string frameNumber;
        // Records from this UTC time on ("2026-12-24" or "2026-12-24T08:00:00Z").
        std::string since;
    };

    // The UTC time a `since` of "YYYY-MM-DD" (midnight UTC) or an ISO 8601 time stands for,
    // as the records' times are written; none for anything else.
    static std::optional<std::string> SinceTime(const std::string& text);

    enum class Missing { Make, Refuse };
    // Opens the store; an SQLite file that is missing is made (0600, with its folder) or
    // refused. A locked file is waited for at most kBusyMs.
    explicit ProductionStore(const StoreAddress& address, Missing missing = Missing::Make);
    static constexpr int kBusyMs = 2000;
    ~ProductionStore();
    ProductionStore(const ProductionStore&) = delete;
    ProductionStore& operator=(const ProductionStore&) = delete;

    // 0 for a store without any schema yet.
    int Version();
    // Takes the schema up to `version`, one migration at a time, each whole or not at all;
    // another station doing the same waits. Refuses a store newer than this program knows.
    void Migrate(int version = StoreSchema::Current());
    // Stores, in one transaction, the records whose uuid the store does not hold yet, and the
    // ends of those it holds as `started`; how many rows that added or completed.
    int Insert(const std::vector<ProductionRecord>& records);
    // The records the filter picks, newest first, each handed over as it is read.
    void History(const Filter& filter, const std::function<void(const ProductionRecord&)>& each);

private:
    // Closes the connection and lets its name go.
    void Close();
    [[noreturn]] void Fail(const std::string& doing, const QString& reason) const;
    void Execute(const std::string& sql, const std::string& doing);
    void Begin();
    void Commit();
    void Rollback();

    StoreAddress address_;
    QString connection_;
};

} // namespace platform
