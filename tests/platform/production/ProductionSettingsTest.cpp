/*
 * Checks how ProductionSettings::Load settles the store, the queue file and the station name from
 * three sources: built-in defaults, production.conf and an address handed in by the caller. The
 * fixture points the XDG variables at a fresh folder, a test writes the file there, and Load then
 * finds it through the environment. Load reports trouble in its error text and still returns
 * usable paths, so the tests compare both.
 */
#include "platform/production/ProductionSettings.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// The settings of a user whose data and configuration folders are a fresh folder's.
class SettingsFile : public ::testing::Test {
protected:
    // The folder is a member, so it exists before this body runs. The last argument of 1 replaces
    // a value already set, by the user's session or by the test before.
    SettingsFile() {
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    void Write(const std::string& text) {
        std::filesystem::create_directories(folder / "config/dravina");
        WriteWholeFile(folder / "config/dravina/production.conf", text);
    }
    // The buffer starts zeroed and the call is given one byte less than its size, so a name that
    // fills it still ends in a NUL.
    static std::string Host() {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        return name;
    }

    TempFolder folder;
};

TEST_F(SettingsFile, WithoutOneTheStoreIsTheUsersSQLiteFileUnderTheHostsName) {
    const ProductionSettings settings = ProductionSettings::Load();
    EXPECT_EQ(settings.error, "");
    EXPECT_EQ(settings.store.kind, StoreAddress::Kind::SQLite);
    EXPECT_EQ(settings.store.path, folder / "data/dravina/production.sqlite");
    // The queue's name comes from the store's address, while the shared queue below has a fixed
    // name without any digest.
    EXPECT_EQ(settings.queuePath, folder / "data/dravina/" + settings.store.QueueFileName());
    EXPECT_EQ(settings.sharedQueuePath, folder / "data/dravina/production-queue.jsonl");
    EXPECT_FALSE(settings.named);
    EXPECT_EQ(settings.station, Host());
}

// Each store has its queue, whichever way its address is written; its password is in no name.
TEST_F(SettingsFile, EveryStoreHasAQueueOfItsOwnNamedWithoutItsPassword) {
    const std::string a = folder / "a.sqlite";
    // A row holds two addresses and whether they mean one store. Leaving out the port equals
    // writing 5432, PostgreSQL's default, and the password makes no difference; another host or
    // database name does.
    const struct {
        const char* what;
        std::string one;
        std::string other;
        bool same;
    } cases[] = {
        {"fileAbsoluteAndRelative", a, "a.sqlite", true},
        {"fileWithDots", a, folder / "x/../a.sqlite", true},
        {"twoFiles", a, folder / "b.sqlite", false},
        {"databaseWithAndWithoutPassword", "postgresql://eol:secret@db/line",
         "postgresql://eol@db:5432/line", true},
        {"twoDatabases", "postgresql://eol@db/line1", "postgresql://eol@db/line2", false},
        {"twoHosts", "postgresql://eol@db1/line", "postgresql://eol@db2/line", false},
        {"fileAndDatabase", a, "postgresql://eol@db/a.sqlite", false},
    };
    const std::filesystem::path was = std::filesystem::current_path();
    // The relative "a.sqlite" names the same file as the absolute path only while the folder is
    // the working directory.
    std::filesystem::current_path(folder.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProductionSettings one = ProductionSettings::Load(c.one);
        const ProductionSettings other = ProductionSettings::Load(c.other);
        // The joined text is empty only if both loads went without an error.
        ASSERT_EQ(one.error + other.error, "");
        EXPECT_TRUE(one.named);
        EXPECT_EQ(one.queuePath == other.queuePath, c.same) << one.queuePath;
        EXPECT_THAT(one.queuePath,
                    ::testing::MatchesRegex(".*/production-queue-[0-9a-f]{12}\\.jsonl"));
        EXPECT_EQ(one.queuePath.find("secret"), std::string::npos);
    }
    std::filesystem::current_path(was);
    // The misspelt name makes the file unusable, so no store is settled. The queue's name then
    // ends in a word that cannot match the twelve hex digits of a real store's queue.
    Write("PRODUCTON_DB=x\n");
    EXPECT_EQ(ProductionSettings::Load().queuePath,
              folder / "data/dravina/production-queue-unsettled.jsonl");
}

TEST_F(SettingsFile, NamesASharedStoreAndTheStationAndTheCommandLineWins) {
    // A comment, an empty line and blanks around the name and the value are all passed over.
    Write("# line 2\n\n  PRODUCTION_DB = postgresql://eol@db.line/records  \nSTATION=EOL-2\n");
    const ProductionSettings settings = ProductionSettings::Load();
    EXPECT_EQ(settings.error, "");
    EXPECT_EQ(settings.store.kind, StoreAddress::Kind::PostgreSQL);
    EXPECT_EQ(settings.store.host, "db.line");
    EXPECT_EQ(settings.store.path, "records");
    EXPECT_EQ(settings.station, "EOL-2");

    // The address given replaces only the store; the station still comes from the file.
    const ProductionSettings given = ProductionSettings::Load(folder / "bench.sqlite");
    EXPECT_EQ(given.store.kind, StoreAddress::Kind::SQLite);
    EXPECT_EQ(given.store.path, folder / "bench.sqlite");
    EXPECT_EQ(given.station, "EOL-2");
}

TEST_F(SettingsFile, ABrokenFileIsReportedWithItsLineAndNoStoreIsGuessed) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"STATION=A\nPRODUCTON_DB=postgresql://u@h/d\n", "line 2: unknown setting PRODUCTON_DB"},
        {"PRODUCTION_DB\n", "line 1: wants NAME=VALUE"},
        {"PRODUCTION_DB=mysql://u@h/d\n", "not \"mysql://...\""},
    };
    for (const auto& c : cases) {
        Write(c.text);
        const ProductionSettings settings = ProductionSettings::Load();
        EXPECT_NE(settings.error.find(c.reason), std::string::npos) << settings.error;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the error begins with the file's path.
        EXPECT_EQ(settings.error.rfind(folder / "config/dravina/production.conf", 0), 0u)
            << settings.error;
    }
}

// What a value may cost is bounded before the file is read through; a byte that would cut or
// bend a value refuses the line. The store is then none the file names: the default one.
TEST_F(SettingsFile, IsRefusedPastItsBoundsWithTheLineAndReason) {
    // The limits are tried one byte past their end: 256 for a station, and a slash plus 4095
    // letters, 4096, for a store. The NUL case passes its length, 45, because a string built from
    // the bare literal would stop at the NUL.
    const std::string file = folder / "config/dravina/production.conf";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string reason;
    } cases[] = {
        {"hundred megabytes",
         [&] {
             Write("STATION=");
             // Stretches the file to 100 * 1048576 = 104857600 bytes without writing them. The
             // added bytes read as NULs, yet the size is the reason expected, so it has to be
             // checked first.
             ASSERT_EQ(::truncate(file.c_str(), 100 << 20), 0);
         },
         "too big: 104857600 bytes; at most 65536"},
        {"long station", [&] { Write("STATION=" + std::string(256, 's') + "\n"); },
         "line 1: STATION is 256 bytes long; at most 255"},
        {"long store", [&] { Write("\nPRODUCTION_DB=/" + std::string(4095, 'p') + "\n"); },
         "line 2: PRODUCTION_DB is 4096 bytes long; at most 4095"},
        {"nul in the store",
         [&] { Write(std::string("# store\nPRODUCTION_DB=/tmp/kept.sqlite\0.evil\n", 45)); },
         "line 2: a NUL byte"},
        {"control character in the station", [&] { Write("STATION=EOL\x1b[2J\n"); },
         "line 1: a control character"},
        {"fifo",
         [&] {
             std::filesystem::create_directories(folder / "config/dravina");
             // Opening a FIFO to read normally blocks until a writer comes, so Load has to look at
             // the file's type first or this test would hang.
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         "it is a FIFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // mkfifo fails on a path that exists, so whatever the case before left is removed.
        std::filesystem::remove(file);
        c.make();
        const ProductionSettings settings = ProductionSettings::Load();
        EXPECT_EQ(settings.error, file + (c.reason.rfind("line", 0) == 0 ? ", " : ": ") + c.reason);
        EXPECT_EQ(settings.store.path, folder / "data/dravina/production.sqlite");
        EXPECT_EQ(settings.station, Host());
    }
    // The last case left a FIFO here, and writing to it without a reader would block.
    std::filesystem::remove(file);
    // Exactly 255 bytes is still accepted, which fixes the limit from the other side.
    Write("STATION=" + std::string(255, 's') + "\n");
    const ProductionSettings longest = ProductionSettings::Load();
    EXPECT_EQ(longest.error, "");
    EXPECT_EQ(longest.station, std::string(255, 's'));
}

} // namespace
