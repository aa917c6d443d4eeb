#include "platform/production/StoreAddress.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

using namespace platform;

namespace {

struct AddressCase {
    const char* name;
    const char* given;
    StoreAddress::Kind kind;
    const char* path;
    const char* host;
    int port;
    const char* user;
    const char* password;
    const char* shown;
};

const AddressCase kAddresses[] = {
    {"absoluteFile", "/var/lib/line/records.sqlite", StoreAddress::Kind::SQLite,
     "/var/lib/line/records.sqlite", "", 5432, "", "", "/var/lib/line/records.sqlite"},
    {"relativeFile", "records.sqlite", StoreAddress::Kind::SQLite, "records.sqlite", "", 5432, "",
     "", "records.sqlite"},
    {"hostAndDatabase", "postgresql://station@db.line.lan/production",
     StoreAddress::Kind::PostgreSQL, "production", "db.line.lan", 5432, "station", "",
     "postgresql://station@db.line.lan/production"},
    {"passwordAndPort", "postgres://station:s3cr%40t@10.0.0.5:6543/line1",
     StoreAddress::Kind::PostgreSQL, "line1", "10.0.0.5", 6543, "station", "s3cr@t",
     "postgresql://station@10.0.0.5:6543/line1"},
    {"socketFolder", "postgresql://postgres@localhost:5499/p?host=/tmp/pg%20sock",
     StoreAddress::Kind::PostgreSQL, "p", "/tmp/pg sock", 5499, "postgres", "",
     "postgresql://postgres@localhost:5499/p?host=/tmp/pg sock"},
    {"noUserNoHost", "postgresql:///local?host=/run/postgresql", StoreAddress::Kind::PostgreSQL,
     "local", "/run/postgresql", 5432, "", "", "postgresql://localhost/local?host=/run/postgresql"},
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << c.given;
}

class StoreAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(StoreAddresses, ParseIntoTheirPartsAndShowNoPassword) {
    const AddressCase& c = GetParam();
    const StoreAddress address = StoreAddress::Parse(c.given);
    EXPECT_EQ(address.kind, c.kind);
    EXPECT_EQ(address.path, c.path);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(address.user, c.user);
    EXPECT_EQ(address.password, c.password);
    EXPECT_EQ(address.Shown(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Given, StoreAddresses, ::testing::ValuesIn(kAddresses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreAddress, RefusesWhatIsNeitherAFileNorOneDatabaseAndKeepsThePasswordOutOfTheReason) {
    for (const std::string bad :
         {"", "mysql://u@h/db", "mysql://u:hunter2@h/db", "postgresql://u:hunter2@h/",
          "postgresql://u:hunter2@h/a/b", "postgresql://u:hunter2@h:99999/db"}) {
        try {
            StoreAddress::Parse(bad);
            ADD_FAILURE() << bad << " was taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos) << error.what();
        }
    }
}

} // namespace
