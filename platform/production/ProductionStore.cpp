/*
 * Keeps production records in one table of an SQLite file or a PostgreSQL database, through Qt's
 * SQL module. Each store opens a connection under a name of its own, which its methods look up
 * again when they need it; Migrate has to make the tables before Insert or the history can use
 * them. Insert writes a batch in one transaction, and HistoryRows streams the rows, newest first,
 * through a single Row, which History turns into full records. The order of
 * ProductionRecord::Columns ties together the SQL, the bound values, Kinds and Row's indices.
 */
#include "platform/production/ProductionStore.h"

#include "platform/qt/QtText.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace platform {

namespace {

// Any number that no other user of a shared database takes for its own advisory lock.
constexpr qint64 kMigrationLock = 0x4452415649;

// With `false` Qt only looks the connection up and does not try to open a closed one. The handle
// shares the connection, so it must be gone before removeDatabase is called.
QSqlDatabase Database(const QString& name) {
    return QSqlDatabase::database(name, false);
}

// Naming the columns fixes their order: value i of a selected row belongs to Columns()[i], in
// whatever order the table itself has them.
QString ColumnList() {
    QStringList names;
    for (const std::string& column : ProductionRecord::Columns())
        names << Q(column);
    return names.join(", ");
}

// Objects are stored as compact JSON text. Null ends in the last line as an SQL NULL of text type,
// so an unknown number does not become 0.
QVariant Bound(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QVariant::fromValue(value.toInteger());
    return QVariant(QMetaType(QMetaType::QString));
}

// How a row's column is taken.
enum class Kind { Text, Number, MessageNumber, Duration, Object };

// Built once, one entry for each column at the same index. The message number and the duration are
// tested before IsNumberColumn, which is true for them as well and would make them plain numbers.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> all;
        for (const std::string& column : ProductionRecord::Columns()) {
            if (column == "eol_before" || column == "eol_after" || column == "trouble_codes")
                all.push_back(Kind::Object);
            else if (column == "message_number")
                all.push_back(Kind::MessageNumber);
            else if (column == "duration_ms")
                all.push_back(Kind::Duration);
            else
                all.push_back(ProductionRecord::IsNumberColumn(column) ? Kind::Number : Kind::Text);
        }
        return all;
    }();
    return kinds;
}

// Whether a JSON text is an object as QJsonDocument writes one compact, within what it can
// tell cheaply: no blanks, keys in order without escapes, numbers in the writer's form, texts in
// ASCII with only the escapes the writer uses. Read back and written again such a text comes out
// as it stands, so it need not be.
class Canonical {
public:
    // The whole text must be used up, so anything after the closing brace refuses it. "{}" is
    // refused for its size, which sends it to the slower path in ObjectText, where an empty object
    // becomes an empty text.
    static bool Object(std::string_view text) {
        Canonical check(text);
        return text.size() > 2 && check.ObjectAt() && check.at_ == text.size();
    }

private:
    explicit Canonical(std::string_view text) : text_(text) {}

    bool Take(char c) {
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    char Next() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    // The first byte settles the kind of value. Anything unexpected, the end of the text included,
    // falls to NumberAt, which refuses it for want of a digit.
    bool ValueAt() {
        switch (Next()) {
        case '{':
            return ObjectAt();
        case '[':
            return ArrayAt();
        case '"':
            return StringAt(nullptr);
        case 't':
            return Word("true");
        case 'f':
            return Word("false");
        case 'n':
            return Word("null");
        default:
            return NumberAt();
        }
    }
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }
    // Keys must rise strictly, as the writer sorts them: {"a":1,"b":2} passes, while {"b":2,"a":1}
    // and a key given twice do not. Nesting passes down to 32 levels, which bounds the recursion.
    // A failure leaves depth_ raised, which does not matter because it ends the whole check.
    bool ObjectAt() {
        if (!Take('{') || ++depth_ > kDepth)
            return false;
        std::string_view last;
        for (bool first = true; !Take('}'); first = false) {
            std::string_view key;
            if ((!first && !Take(',')) || !StringAt(&key) || (!first && !(last < key)) ||
                key.find('\\') != std::string_view::npos || !Take(':') || !ValueAt())
                return false;
            last = key;
        }
        --depth_;
        return true;
    }
    bool ArrayAt() {
        if (!Take('[') || ++depth_ > kDepth)
            return false;
        for (bool first = true; !Take(']'); first = false)
            if ((!first && !Take(',')) || !ValueAt())
                return false;
        --depth_;
        return true;
    }
    // On success `inside`, if given, views the raw bytes between the quotes, escapes not decoded.
    // A byte outside printable ASCII refuses the text, which leaves UTF-8 to the real parser.
    bool StringAt(std::string_view* inside) {
        if (!Take('"'))
            return false;
        const std::size_t start = at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') {
                if (inside)
                    *inside = text_.substr(start, at_ - 1 - start);
                return true;
            }
            if (c < 0x20 || c >= 0x80)
                return false;
            if (c != '\\')
                continue;
            const char e = Next();
            ++at_;
            if (std::string_view("\"\\bfnrt").find(e) != std::string_view::npos)
                continue;
            // Only the other controls are written as \u00XX, in lower-case hex.
            static constexpr std::string_view kHex = "0123456789abcdef";
            if (e != 'u' || text_.substr(at_, 2) != "00" || at_ + 4 > text_.size())
                return false;
            const std::size_t high = kHex.find(text_[at_ + 2]), low = kHex.find(text_[at_ + 3]);
            if (high > 1 || low == std::string_view::npos)
                return false;
            const char control = static_cast<char>(high * 16 + low);
            if (std::string_view("\b\f\n\r\t").find(control) != std::string_view::npos)
                return false;
            at_ += 4;
        }
        return false;
    }
    bool NumberAt() {
        const std::size_t token = at_;
        const bool negative = Take('-');
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        const std::size_t digits = at_ - start;
        // Refuses a missing digit and leading zeros: "0" passes, "007" does not.
        if (digits == 0 || (text_[start] == '0' && digits > 1))
            return false;
        const char after = Next();
        if (after != '.' && after != 'e' && after != 'E')
            // Whole numbers well within an int64, and no minus zero.
            return digits <= 15 && !(negative && text_[start] == '0');
        // Any other number as the writer gives a double: its shortest form.
        while (at_ < text_.size() &&
               std::string_view("0123456789.eE+-").find(text_[at_]) != std::string_view::npos)
            ++at_;
        // The scan above takes these characters in any mix, even "1.2.3"; WrittenSo refuses what
        // does not read as one number to its end.
        return ShortestForm(text_.substr(token, at_ - token));
    }

    // Whether a number is as the writer gives its double. The stores' numbers come from
    // bytes and repeat, so what each text came to is kept, up to a bound.
    static bool ShortestForm(std::string_view number) {
        struct Hash {
            using is_transparent = void;
            std::size_t operator()(std::string_view text) const {
                return std::hash<std::string_view>()(text);
            }
        };
        // One table for each thread needs no lock. The transparent hash lets `find` take the view
        // without making a string, and at 4096 entries the table starts afresh, so odd data cannot
        // make it grow without end.
        thread_local std::unordered_map<std::string, bool, Hash, std::equal_to<>> known;
        if (const auto found = known.find(number); found != known.end())
            return found->second;
        if (known.size() >= 4096)
            known.clear();
        return known.emplace(number, WrittenSo(number)).first->second;
    }
    // Reads the number and writes it again: "1.5" comes back the same, while "1.50" comes back as
    // "1.5" and is refused.
    static bool WrittenSo(std::string_view number) {
        double value = 0;
        const auto read = std::from_chars(number.data(), number.data() + number.size(), value);
        if (read.ec != std::errc() || read.ptr != number.data() + number.size() ||
            !std::isfinite(value))
            return false;
        const QByteArray written = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
        return std::string_view(written.constData(), static_cast<std::size_t>(written.size())) ==
               number;
    }

    static constexpr int kDepth = 32;
    std::string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

// `text` as UTF-8 into `to`, as QString::toUtf8 gives it, without a copy of its own for the
// usual text that is ASCII only.
void Utf8Into(const QString& text, std::string& to) {
    const auto size = static_cast<std::size_t>(text.size());
    const char16_t* from = reinterpret_cast<const char16_t*>(text.constData());
    char16_t any = 0;
    // Gathers the bits of all units, so one comparison after the loop tells whether any lies
    // beyond ASCII: 0x41 and 0xE9 together give 0xE9, which takes the slower way. Below 0x80 each
    // unit is its own UTF-8 byte and can be copied narrowed.
    for (std::size_t i = 0; i < size; ++i)
        any |= from[i];
    if (any >= 0x80) {
        const QByteArray utf8 = text.toUtf8();
        to.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        return;
    }
    to.resize(size);
    std::copy(from, from + size, to.begin());
}

} // namespace

// Brings a time to the form of `recorded_at`, so that comparing texts compares times. Ten
// characters are taken as a date, from midnight UTC: "2026-12-24" gives
// "2026-12-24T00:00:00.000Z". A longer text may carry an offset: "2026-12-24T08:50:12.345+01:00"
// gives "2026-12-24T07:50:12.345Z". What is no time gives nothing.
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

// The fresh UUID in the connection's name lets several stores be open in one process without
// sharing a connection. The driver is looked for before the connection is added, so that failure
// has nothing to clean up; each later one must remove the connection itself before it throws.
// `missing` matters for SQLite only.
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
        // symlink_status looks at the link itself, so a link whose target is missing counts as
        // there and no file is made in its place.
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ignored))) {
            if (missing == Missing::Refuse) {
                // The local handle must let go before Close removes the connection, which Qt wants
                // unused by then.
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
            // A failure is not reported here: if another program made the file first, opening it
            // below works, and otherwise that opening gives the reason.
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
        // The reason is read before the handle is emptied, since the error is asked of the handle.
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
            // The query lives in a block of its own, so it is gone before a refusal closes the
            // connection below. It tries about every 10 ms until kBusyMs have passed.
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
        // The block ends the handle's life before removeDatabase, which would otherwise find the
        // connection still in use.
        QSqlDatabase db = Database(connection_);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

void ProductionStore::Fail(const std::string& doing, const QString& reason) const {
    throw StoreError(address_.Shown() + ": " + doing + ": " + reason.toStdString());
}

// `doing` names the step in the error's text, between the store's address and the database's own
// reason.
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

// The result is ignored on purpose: this runs while another failure is being handled, and that one
// is what the caller should see.
void ProductionStore::Rollback() {
    QSqlQuery query(Database(connection_));
    query.exec("ROLLBACK");
}

// 0 stands for a store without the version table and also for an empty table, where MAX still
// gives one row, holding NULL.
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
    // This first look takes no write lock, so a store that is up to date costs no transaction. The
    // version is read again under the lock, because another program may have migrated the store in
    // between.
    if (Version() == version)
        return;
    Begin();
    try {
        // BEGIN IMMEDIATE already keeps other SQLite writers out, but PostgreSQL's BEGIN locks
        // nothing. This lock lasts until the transaction ends, so commit and rollback both release
        // it.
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
            // With `found` 1 and `version` 3, migrations 2 and 3 run and 1 is skipped.
            if (migration.version <= found || migration.version > version)
                continue;
            const std::string doing = "migration " + std::to_string(migration.version);
            for (const std::string& statement : StoreSchema::Statements(migration.sql))
                Execute(statement, doing);
            // Noted in the same transaction as the migration's statements, so a failure undoes
            // both and the next run starts from the right version.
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

// Stores all the records or none. A uuid already there is overwritten only if its row says
// "started" and the new record does not: a start followed by its end leaves one finished row, and
// the same end sent again changes nothing. A late start cannot undo an end either. The uuid is
// left out of the update because it is the key that met.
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
            // Values are bound by position, in the order of ColumnList and the question marks; Qt
            // starts again at the first mark after each exec.
            for (const std::string& column : ProductionRecord::Columns())
                insert.addBindValue(Bound(json[Q(column)]));
            if (!insert.exec())
                Fail("cannot store a record", insert.lastError().text());
            // A record that met a row it may not change affects 0 rows. One that finished a
            // started row counts like a new one.
            added += insert.numRowsAffected() > 0 ? 1 : 0;
        }
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
    return added;
}

// Holds one text buffer for each column, which is what the views given out by Text, ObjectText and
// Cell point into.
ProductionStore::Row::Row(const QSqlQuery& query)
    : query_(query), texts_(ProductionRecord::Columns().size()) {}

// The same condition as in FromJson, so a row that passes here also makes a record. The two
// indices are looked up once for all rows.
bool ProductionStore::Row::IsRecord() const {
    static const std::size_t uuid = Index("uuid");
    static const std::size_t recordedAt = Index("recorded_at");
    return !Text(uuid).empty() && !Text(recordedAt).empty();
}

// The view stays good until the same column is read again, on this row or a later one, since the
// buffer is used over; views of different columns can be held side by side. NULL and an empty text
// look alike.
std::string_view ProductionStore::Row::Text(std::size_t column) const {
    std::string& text = texts_[column];
    const QVariant value = query_.value(static_cast<int>(column));
    if (value.isNull())
        text.clear();
    else
        Utf8Into(value.toString(), text);
    return text;
}

// Gives what a record read through FromJson would hold: a missing duration is 0, while other
// missing numbers stay unknown. A message number beyond an int, such as 3000000000, changes in the
// cast and so gives 0.
std::optional<std::int64_t> ProductionStore::Row::Number(std::size_t column) const {
    const Kind kind = Kinds()[column];
    const QVariant value = query_.value(static_cast<int>(column));
    if (value.isNull())
        return kind == Kind::Duration ? std::optional<std::int64_t>(0) : std::nullopt;
    const qint64 number = value.toLongLong();
    // A record keeps its message number as an int.
    if (kind == Kind::MessageNumber && static_cast<qint64>(static_cast<int>(number)) != number)
        return 0;
    return number;
}

// Text that is no JSON object gives an empty one instead of an error.
QJsonObject ProductionStore::Row::Object(std::size_t column) const {
    const QVariant value = query_.value(static_cast<int>(column));
    if (value.isNull())
        return {};
    return QJsonDocument::fromJson(value.toString().toUtf8()).object();
}

// Gives the object's compact JSON. A text that Canonical accepts is passed on unparsed; any other
// is parsed and written anew, so {"b": 1, "a": 2} comes out as {"a":2,"b":1}. NULL, an empty
// object and unreadable text all give an empty view.
std::string_view ProductionStore::Row::ObjectText(std::size_t column) const {
    std::string& text = texts_[column];
    text.clear();
    // What the programs store is as the writer made it: it passes as it is.
    const QVariant value = query_.value(static_cast<int>(column));
    if (value.isNull())
        return text;
    Utf8Into(value.toString(), text);
    if (Canonical::Object(text))
        return text;
    text.clear();
    const QJsonObject object = Object(column);
    if (!object.isEmpty()) {
        const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
        text.assign(json.constData(), static_cast<std::size_t>(json.size()));
    }
    return text;
}

// Each column as text, whatever its kind, with an empty text for an unknown number. The view has
// the same short life as that of Text.
std::string_view ProductionStore::Row::Cell(std::size_t column) const {
    switch (Kinds()[column]) {
    case Kind::Text:
        return Text(column);
    case Kind::Object:
        return ObjectText(column);
    case Kind::Number:
    case Kind::MessageNumber:
    case Kind::Duration:
        break;
    }
    std::string& text = texts_[column];
    text.clear();
    if (const auto number = Number(column)) {
        // The longest 64-bit number, -9223372036854775808, takes 20 characters, so to_chars cannot
        // run out of room.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, *number).ptr;
        text.assign(digits, end);
    }
    return text;
}

// An unknown name gives the number of columns, one past the last valid index, so callers must pass
// a name from Columns.
std::size_t ProductionStore::Row::Index(const std::string& column) {
    const auto& columns = ProductionRecord::Columns();
    return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), column) -
                                    columns.begin());
}

bool ProductionStore::Row::IsText(std::size_t column) {
    return Kinds()[column] == Kind::Text;
}

// Goes through the JSON form, so that a row from the store and a line of the queue become records
// by the same rules. An unknown number stays a null value.
ProductionRecord ProductionStore::Row::Record() const {
    const auto& columns = ProductionRecord::Columns();
    const auto& kinds = Kinds();
    QJsonObject json;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        QJsonValue value;
        if (kinds[i] == Kind::Text) {
            const std::string_view text = Text(i);
            value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        } else if (kinds[i] == Kind::Object) {
            value = Object(i);
        } else if (const auto number = Number(i)) {
            value = static_cast<qint64>(*number);
        }
        json[Q(columns[i])] = value;
    }
    return ProductionRecord::FromJson(json).value_or(ProductionRecord{});
}

// Conditions and values are added in pairs, because the question marks are filled by position.
// Empty filter fields set no condition, and the ones given must all hold. The uuid in the ordering
// settles records of the same millisecond, so the order is the same at each run.
void ProductionStore::HistoryRows(const Filter& filter,
                                  const std::function<void(const Row&)>& each) {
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
        // A text that SinceTime cannot read is compared as it was given.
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
    // One Row serves the whole result, reading wherever the query stands. `each` must therefore
    // copy what it wants to keep, because the next row overwrites the buffers.
    const Row row(query);
    while (query.next()) {
        if (row.IsRecord())
            each(row);
    }
    // next() returns false both at the end and on a failure midway; without this check a broken
    // read would pass for a complete history.
    if (query.lastError().isValid())
        Fail("cannot read the records", query.lastError().text());
}

// The convenient form: each row becomes a record of its own that the callback may copy and keep,
// at the cost of building the JSON for it.
void ProductionStore::History(const Filter& filter,
                              const std::function<void(const ProductionRecord&)>& each) {
    HistoryRows(filter, [&](const Row& row) { each(row.Record()); });
}

} // namespace platform
