#pragma once

#include "platform/Exception.h"
#include "platform/production/ProductionRecord.h"
#include "platform/production/StoreAddress.h"
#include "platform/production/StoreSchema.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSqlQuery;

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
    // One row of the history query, read where it lies: the values of the columns of
    // ProductionRecord::Columns(), by their index there, taken as a record takes them. Views
    // stay valid until the next row.
    class Row {
    public:
        explicit Row(const QSqlQuery& query);
        // Whether the row is a record: it has a uuid and a time.
        bool IsRecord() const;
        // A text column, UTF-8; empty for NULL.
        std::string_view Text(std::size_t column) const;
        // A number column; none for NULL, except duration_ms, which is 0 then. A
        // message_number beyond an int is 0.
        std::optional<std::int64_t> Number(std::size_t column) const;
        // A JSON column: its object, empty for NULL, for anything else than an object and for
        // an empty one; and the same compact, as QJsonDocument writes it, or nothing.
        QJsonObject Object(std::size_t column) const;
        std::string_view ObjectText(std::size_t column) const;
        // Any column as its record's JSON gives it as text: a text, a number in decimal, an
        // object compact; empty for none.
        std::string_view Cell(std::size_t column) const;
        // The index of a column, by its name.
        static std::size_t Index(const std::string& column);
        // Whether a column holds text; the others hold numbers or objects, or null.
        static bool IsText(std::size_t column);
        // The record the row holds.
        ProductionRecord Record() const;

    private:
        const QSqlQuery& query_;
        mutable std::vector<std::string> texts_;
    };

    // The records the filter picks, newest first, each row handed over as it is read; rows
    // that are no record are left out.
    void HistoryRows(const Filter& filter, const std::function<void(const Row&)>& each);
    // The same, each as a record.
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
