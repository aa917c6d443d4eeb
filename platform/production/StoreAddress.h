#pragma once

#include <string>

namespace platform {

// Where the production records go: an SQLite file, or a PostgreSQL database given as
// "postgresql://user[:password]@host[:port]/database[?host=/socket/folder]".
struct StoreAddress {
    enum class Kind { SQLite, PostgreSQL };

    Kind kind = Kind::SQLite;
    // SQLite: the file. PostgreSQL: the database's name.
    std::string path;
    std::string host;
    int port = 5432;
    std::string user;
    // Never shown; empty leaves it to libpq (~/.pgpass, PGPASSWORD).
    std::string password;

    static StoreAddress SQLiteFile(const std::string& path);
    // A postgresql:// (or postgres://) address, or else the path of an SQLite file. Throws
    // std::invalid_argument saying what is wrong with an address that is neither.
    static StoreAddress Parse(const std::string& text);
    // For messages: the address with its password left out.
    std::string Shown() const;
    // The same store however it was written, without its password: an SQLite file's absolute,
    // normalised path; a database's user, host, port and name.
    std::string Key() const;
    // The name of the file its records wait in while it is away, one per store:
    // "production-queue-" + 12 hex digits of the key's SHA-256 + ".jsonl".
    std::string QueueFileName() const;
};

} // namespace platform
