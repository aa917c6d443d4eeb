#include "platform/production/ProductionStore.h"

#include "platform/qt/QtText.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Any number that no other user of a shared database takes for its own advisory lock.
constexpr qint64 kMigrationLock = 0x4452415649;

QSqlDatabase Database(const QString& name) {
    return QSqlDatabase::database(name, false);
}

QString ColumnList() {
    QStringList names;
    for (const std::string& column : ProductionRecord::Columns())
        names << Q(column);
    return names.join(", ");
}

QVariant Bound(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QVariant::fromValue(value.toInteger());
    return QVariant(QMetaType(QMetaType::QString));
}

QJsonValue Read(const QVariant& value, const std::string& column) {
    if (value.isNull())
        return QJsonValue();
    if (column == "eol_before" || column == "eol_after" || column == "trouble_codes")
        return QJsonDocument::fromJson(value.toString().toUtf8()).object();
    if (ProductionRecord::IsNumberColumn(column))
        return QJsonValue(value.toLongLong());
    return value.toString();
}

} // namespace

std::optional<std::string> ProductionStore::SinceTime(const std::string& text) {
    const QString given = Q(text);
    QDateTime time;
    if (given.size() == 10)
        time = QDateTime(QDate::fromString(given, Qt::ISODate), QTime(0, 0), Qt::UTC);
    else
        time = QDateTime::fromString(given, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

ProductionStore::ProductionStore(const StoreAddress& address, Missing missing)
    : address_(address),
      connection_("production-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    const bool sqlite = address.kind == StoreAddress::Kind::SQLite;
    const QString driver = sqlite ? "QSQLITE" : "QPSQL";
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw StoreError(address.Shown() + ": the Qt SQL driver " + driver.toStdString() +
                         " is not installed");
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection_);
    if (sqlite) {
        std::error_code ignored;
        const std::filesystem::path file(address.path);
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ignored))) {
            if (missing == Missing::Refuse) {
                db = QSqlDatabase();
                Close();
                throw StoreError(address.Shown() + ": there is no such production store");
            }
            if (file.has_parent_path())
                std::filesystem::create_directories(file.parent_path(), ignored);
            // Made here, so that it is the user's alone (SQLite gives its journals the same
            // rights); never where a link was planted meanwhile.
            const int fd = ::open(address.path.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
        }
        db.setDatabaseName(Q(address.path));
        // Two programs, or two stations' processes, may write at the same moment; a store
        // locked for longer lets the record wait in the queue instead of the operation.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=" + QString::number(kBusyMs));
    } else {
        db.setDatabaseName(Q(address.path));
        db.setHostName(Q(address.host));
        db.setPort(address.port);
        db.setUserName(Q(address.user));
        if (!address.password.empty())
            db.setPassword(Q(address.password));
        // A station whose store is down or stuck goes on soon, its records queued.
        db.setConnectOptions("connect_timeout=5;application_name=dravina;"
                             "options='-c statement_timeout=15000'");
    }
    if (!db.open()) {
        const QString reason = db.lastError().text();
        db = QSqlDatabase();
        Close();
        throw StoreError(address.Shown() + ": " + reason.toStdString());
    }
    if (sqlite) {
        // Readers and one writer at a time without blocking each other; kept in the file. The
        // switch takes the file to itself, which the busy time-out does not wait for: a
        // program making the file while another does the same tries again.
        QString refused;
        {
            QSqlQuery wal(db);
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMs);
            while (!wal.exec("PRAGMA journal_mode=WAL")) {
                if (std::chrono::steady_clock::now() > until) {
                    refused = wal.lastError().text();
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (!refused.isEmpty()) {
            // No destructor runs for an object its constructor gave up: close it here, so a
            // window's long run keeps no file open for every record the store refused.
            db = QSqlDatabase();
            Close();
            Fail("cannot use it", refused);
        }
    }
}

ProductionStore::~ProductionStore() {
    Close();
}

void ProductionStore::Close() {
    {
        QSqlDatabase db = Database(connection_);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

void ProductionStore::Fail(const std::string& doing, const QString& reason) const {
    throw StoreError(address_.Shown() + ": " + doing + ": " + reason.toStdString());
}

void ProductionStore::Execute(const std::string& sql, const std::string& doing) {
    QSqlQuery query(Database(connection_));
    if (!query.exec(Q(sql)))
        Fail(doing, query.lastError().text());
}

void ProductionStore::Begin() {
    // SQLite: take the write lock at once, so that two writers wait instead of failing.
    Execute(address_.kind == StoreAddress::Kind::SQLite ? "BEGIN IMMEDIATE" : "BEGIN",
            "cannot begin a transaction");
}

void ProductionStore::Commit() {
    Execute("COMMIT", "cannot commit");
}

void ProductionStore::Rollback() {
    QSqlQuery query(Database(connection_));
    query.exec("ROLLBACK");
}

int ProductionStore::Version() {
    QSqlDatabase db = Database(connection_);
    if (!db.tables().contains("schema_version"))
        return 0;
    QSqlQuery query(db);
    if (!query.exec("SELECT MAX(version) FROM schema_version"))
        Fail("cannot read the schema version", query.lastError().text());
    return query.next() ? query.value(0).toInt() : 0;
}

void ProductionStore::Migrate(int version) {
    if (Version() == version)
        return;
    Begin();
    try {
        if (address_.kind == StoreAddress::Kind::PostgreSQL)
            Execute("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")",
                    "cannot lock the schema");
        if (!Database(connection_).tables().contains("schema_version"))
            Execute("CREATE TABLE schema_version (version INTEGER NOT NULL, applied_at TEXT NOT "
                    "NULL)",
                    "cannot make the schema's version table");
        const int found = Version();
        if (found > StoreSchema::Current())
            throw StoreError(address_.Shown() + ": the store's schema is version " +
                             std::to_string(found) + ", newer than this program knows (" +
                             std::to_string(StoreSchema::Current()) + ")");
        for (const StoreSchema::Migration& migration : StoreSchema::Migrations()) {
            if (migration.version <= found || migration.version > version)
                continue;
            const std::string doing = "migration " + std::to_string(migration.version);
            for (const std::string& statement : StoreSchema::Statements(migration.sql))
                Execute(statement, doing);
            QSqlQuery done(Database(connection_));
            done.prepare("INSERT INTO schema_version (version, applied_at) VALUES (?, ?)");
            done.addBindValue(migration.version);
            done.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
            if (!done.exec())
                Fail(doing, done.lastError().text());
        }
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

int ProductionStore::Insert(const std::vector<ProductionRecord>& records) {
    QStringList marks, updates;
    for (const std::string& column : ProductionRecord::Columns()) {
        marks << "?";
        if (column != "uuid")
            updates << Q(column) + " = excluded." + Q(column);
    }
    Begin();
    int added = 0;
    try {
        QSqlQuery insert(Database(connection_));
        if (!insert.prepare("INSERT INTO production_record (" + ColumnList() + ") VALUES (" +
                            marks.join(", ") + ") ON CONFLICT (uuid) DO UPDATE SET " +
                            updates.join(", ") +
                            " WHERE production_record.result = 'started' AND excluded.result "
                            "<> 'started'"))
            Fail("cannot store a record", insert.lastError().text());
        for (const ProductionRecord& record : records) {
            const QJsonObject json = record.ToJson();
            for (const std::string& column : ProductionRecord::Columns())
                insert.addBindValue(Bound(json[Q(column)]));
            if (!insert.exec())
                Fail("cannot store a record", insert.lastError().text());
            added += insert.numRowsAffected() > 0 ? 1 : 0;
        }
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
    return added;
}

void ProductionStore::History(const Filter& filter,
                              const std::function<void(const ProductionRecord&)>& each) {
    QStringList conditions;
    QVariantList values;
    if (!filter.engineNumber.empty()) {
        conditions << "engine_number = ?";
        values << Q(filter.engineNumber);
    }
    if (!filter.frameNumber.empty()) {
        conditions << "frame_number = ?";
        values << Q(filter.frameNumber);
    }
    if (!filter.since.empty()) {
        conditions << "recorded_at >= ?";
        values << Q(SinceTime(filter.since).value_or(filter.since));
    }
    QSqlQuery query(Database(connection_));
    // A million records pass one at a time, none kept.
    query.setForwardOnly(true);
    const QString where = conditions.isEmpty() ? "" : " WHERE " + conditions.join(" AND ");
    if (!query.prepare("SELECT " + ColumnList() + " FROM production_record" + where +
                       " ORDER BY recorded_at DESC, uuid DESC"))
        Fail("cannot read the records", query.lastError().text());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        Fail("cannot read the records", query.lastError().text());
    const auto& columns = ProductionRecord::Columns();
    while (query.next()) {
        QJsonObject json;
        for (std::size_t i = 0; i < columns.size(); ++i)
            json[Q(columns[i])] = Read(query.value(static_cast<int>(i)), columns[i]);
        if (const auto record = ProductionRecord::FromJson(json))
            each(*record);
    }
    if (query.lastError().isValid())
        Fail("cannot read the records", query.lastError().text());
}

} // namespace platform
