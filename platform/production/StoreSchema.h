#pragma once

#include <string>
#include <vector>

namespace platform {

// The production store's schema, as the migrations in platform/production/migrations build
// it: migration n takes a store from version n-1 to n.
struct StoreSchema {
    struct Migration {
        int version;
        // Statements separated by ';' at a line's end.
        std::string sql;
    };
    static const std::vector<Migration>& Migrations();
    static int Current() { return static_cast<int>(Migrations().size()); }
    // The statements of one migration, without comments.
    static std::vector<std::string> Statements(const std::string& sql);
};

} // namespace platform
