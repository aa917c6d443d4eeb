#pragma once

#include "platform/production/StoreAddress.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TempFolder.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// A store a test writes into, which it can take away and bring back.
class TestStore {
public:
    virtual ~TestStore() = default;
    virtual std::string Address() const = 0;
    virtual void MakeUnreachable() = 0;
    virtual void MakeReachable() = 0;

    // Plain SQL past the program's own code, to set up what it must meet.
    void Execute(const std::string& sql) const {
        Query([&](QSqlQuery& query) {
            if (!query.exec(QString::fromStdString(sql)))
                throw std::runtime_error(sql + ": " + query.lastError().text().toStdString());
        });
    }
    std::vector<std::string> Indexes() const {
        const bool sqlite =
            platform::StoreAddress::Parse(Address()).kind == platform::StoreAddress::Kind::SQLite;
        std::vector<std::string> names;
        Query([&](QSqlQuery& query) {
            query.exec(sqlite ? "SELECT name FROM sqlite_master WHERE type = 'index'"
                              : "SELECT indexname FROM pg_indexes WHERE tablename = "
                                "'production_record'");
            while (query.next())
                names.push_back(query.value(0).toString().toStdString());
        });
        return names;
    }

private:
    void Query(const std::function<void(QSqlQuery&)>& use) const {
        const platform::StoreAddress address = platform::StoreAddress::Parse(Address());
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(
                address.kind == platform::StoreAddress::Kind::SQLite ? "QSQLITE" : "QPSQL", name);
            db.setDatabaseName(QString::fromStdString(address.path));
            db.setHostName(QString::fromStdString(address.host));
            db.setPort(address.port);
            db.setUserName(QString::fromStdString(address.user));
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            QSqlQuery query(db);
            use(query);
        }
        QSqlDatabase::removeDatabase(name);
    }
};

// A file in the test's folder; away, its path runs through a regular file.
class SQLiteTestStore : public TestStore {
public:
    explicit SQLiteTestStore(const TempFolder& folder)
        : file_(folder / "production.sqlite"), blocked_(folder / "blocked/production.sqlite") {
        WriteWholeFile(folder / "blocked", "");
    }
    std::string Address() const override { return away_ ? blocked_ : file_; }
    void MakeUnreachable() override { away_ = true; }
    void MakeReachable() override { away_ = false; }

private:
    std::string file_;
    std::string blocked_;
    bool away_ = false;
};

// A database of a cluster of its own; away, the server is stopped.
class PostgresTestStore : public TestStore {
public:
    PostgresTestStore() { cluster_.CreateDatabase("production"); }
    std::string Address() const override { return cluster_.Url("production"); }
    void MakeUnreachable() override { cluster_.Stop(); }
    void MakeReachable() override { cluster_.Start(); }

private:
    PostgresCluster cluster_;
};

struct StoreKind {
    std::string name;
    std::function<std::unique_ptr<TestStore>(const TempFolder&)> make;
};

inline std::vector<StoreKind> TestStoreKinds() {
    return {
        {"SQLite",
         [](const TempFolder& folder) { return std::make_unique<SQLiteTestStore>(folder); }},
        {"PostgreSQL", [](const TempFolder&) { return std::make_unique<PostgresTestStore>(); }}};
}

inline void PrintTo(const StoreKind& kind, std::ostream* out) {
    *out << kind.name;
}
