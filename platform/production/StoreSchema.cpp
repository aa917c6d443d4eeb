/*
 * Numbers the migration scripts from 1 in their array order and splits a script into single
 * statements.
 */
#include "platform/production/StoreSchema.h"

#include "platform/production/Migrations.h"

#include <sstream>

namespace platform {

const std::vector<StoreSchema::Migration>& StoreSchema::Migrations() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<Migration> migrations = [] {
        std::vector<Migration> list;
        int version = 0;
        for (const char* sql : kMigrationSql)
            list.push_back({++version, sql});
        return list;
    }();
    return migrations;
}

std::vector<std::string> StoreSchema::Statements(const std::string& sql) {
    std::vector<std::string> statements;
    std::istringstream in(sql);
    std::string line, statement;
    while (std::getline(in, line)) {
        if (line.rfind("--", 0) == 0)
            continue;
        statement += line + "\n";
        if (!line.empty() && line.back() == ';') {
            // Cuts the ';' and the newline just appended, so "DROP TABLE a;" is stored as "DROP
            // TABLE a".
            statement.erase(statement.size() - 2);
            statements.push_back(statement);
            statement.clear();
        }
    }
    // A last statement may lack its ';'; leftover blank lines are dropped.
    if (statement.find_first_not_of(" \n\t") != std::string::npos)
        statements.push_back(statement);
    return statements;
}

} // namespace platform
