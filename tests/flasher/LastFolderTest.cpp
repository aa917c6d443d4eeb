#include "flasher/LastFolder.h"

#include "tests/support/TempFolder.h"
#include "tests/support/UserDataHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

using namespace flasher;
namespace fs = std::filesystem;

namespace {

TEST(LastFolder, TheFileLiesInTheUsersSettingsFolder) {
    UserDataHome data("/srv/w/data");
    UserDataHome config("/srv/w/config", "XDG_CONFIG_HOME");
    EXPECT_EQ(LastFolder::File(), "/srv/w/config/dravina/fessolt.conf");
    EXPECT_EQ(LastFolder::OldFile(), "/srv/w/data/dravina/fessolt.conf");
}

// An older version kept the file in the data folder: it is read there until the new one is
// written, and then no more.
TEST(LastFolder, TheOldPlaceIsReadUntilTheNewOneIsWritten) {
    TempFolder tmp;
    UserDataHome data(tmp / "data");
    UserDataHome config(tmp / "config", "XDG_CONFIG_HOME");
    EXPECT_EQ(LastFolder::Remembered(), "");
    fs::create_directories(tmp / "data/dravina");
    WriteWholeFile(LastFolder::OldFile(), "OPEN_FOLDER=/mnt/old\n");
    EXPECT_EQ(LastFolder::Remembered(), "/mnt/old");
    EXPECT_EQ(LastFolder::Save(LastFolder::File(), "/mnt/new"), "");
    EXPECT_EQ(LastFolder::Remembered(), "/mnt/new");
    // A new file that names no folder still wins over the old one.
    WriteWholeFile(LastFolder::File(), "OTHER=1\n");
    EXPECT_EQ(LastFolder::Remembered(), "");
    EXPECT_EQ(ReadWholeFile(LastFolder::OldFile()), "OPEN_FOLDER=/mnt/old\n");
}

TEST(LastFolder, ASavedFolderIsReadBackAndTheFileHoldsOneLine) {
    TempFolder tmp;
    // Neither "data" nor the folder below it exists yet, so the first Save has to make both.
    const std::string file = tmp / "data/dravina/fessolt.conf";
    EXPECT_EQ(LastFolder::Load(file), ""); // none yet
    EXPECT_EQ(LastFolder::Save(file, "/home/w/programs/SH 7044"), "");
    EXPECT_EQ(ReadWholeFile(file), "OPEN_FOLDER=/home/w/programs/SH 7044\n");
    EXPECT_EQ(LastFolder::Load(file), "/home/w/programs/SH 7044");
    // The folder made for it is the user's alone; no temporary stays beside it.
    EXPECT_EQ(fs::status(tmp / "data/dravina").permissions() & fs::perms::group_all,
              fs::perms::none);
    // A second save replaces the entry; it must not add another line or file.
    EXPECT_EQ(LastFolder::Save(file, "/mnt/usb"), "");
    EXPECT_EQ(LastFolder::Load(file), "/mnt/usb");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp / "data/dravina"))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"fessolt.conf"});
}

TEST(LastFolder, OnlyAnAbsoluteFolderIsTaken) {
    TempFolder tmp;
    // The last usable line wins, other keys and comments are passed over, and a "\r" at the end is
    // dropped. A blank before the key is enough for the line not to count.
    const struct {
        const char* text;
        std::string folder;
    } table[] = {
        {"OPEN_FOLDER=/a\n", "/a"},
        {"OPEN_FOLDER=/a\r\n", "/a"}, // edited on Windows
        {"# kept by fessolt\nOTHER=1\nOPEN_FOLDER=/a/b\n", "/a/b"},
        {"OPEN_FOLDER=/a\nOPEN_FOLDER=/b\n", "/b"},
        {"OPEN_FOLDER=relative\n", ""},
        {"OPEN_FOLDER=\n", ""},
        {" OPEN_FOLDER=/a\n", ""},
        {"", ""},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        WriteWholeFile(tmp / "fessolt.conf", c.text);
        EXPECT_EQ(LastFolder::Load(tmp / "fessolt.conf"), c.folder);
    }
}

TEST(LastFolder, ASaveThatCannotBeMadeSaysWhyAndLeavesTheOldFile) {
    TempFolder tmp;
    WriteWholeFile(tmp / "data", "a file where the folder should be");
    // A plain file stands where a folder is needed, so the folders cannot be made and the system's
    // own error text comes back.
    EXPECT_EQ(LastFolder::Save(tmp / "data/dravina/fessolt.conf", "/a"), "Not a directory");
    EXPECT_EQ(ReadWholeFile(tmp / "data"), "a file where the folder should be");

    WriteWholeFile(tmp / "fessolt.conf", "OPEN_FOLDER=/old\n");
    // The file holds one entry on one line, so a folder name with a line break could not be read
    // back and is refused.
    EXPECT_NE(LastFolder::Save(tmp / "fessolt.conf", "/two\nlines"), "");
    EXPECT_NE(LastFolder::Save(tmp / "fessolt.conf", "relative"), "");
    // Both refusals must come before the file is touched, or the old entry would be lost.
    EXPECT_EQ(ReadWholeFile(tmp / "fessolt.conf"), "OPEN_FOLDER=/old\n");
}

TEST(LastFolder, TheDialogStartsInTheFirstFolderThatIsThere) {
    TempFolder tmp;
    const std::string remembered = tmp / "programs", user = tmp / "data", gone = tmp / "gone";
    fs::create_directory(remembered);
    fs::create_directory(user);
    WriteWholeFile(tmp / "plain", "x");
    // The choice goes from the remembered folder to the user's data folder and then to the
    // installed one. The test does not create the installed folder; the fourth row expects its
    // path back just as it was given.
    const struct {
        std::string remembered, userData, installed, start;
    } table[] = {
        {remembered, user, "/usr/share/dravina", remembered},
        {gone, user, "/usr/share/dravina", user},
        {"", user, "/usr/share/dravina", user},
        {gone, gone, "/usr/share/dravina", "/usr/share/dravina"},
        {tmp / "plain", tmp / "plain", "", ""}, // files are no folders; the dialog's own choice
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.remembered + " | " + c.userData);
        EXPECT_EQ(LastFolder::DialogStart(c.remembered, c.userData, c.installed), c.start);
    }
}

} // namespace
