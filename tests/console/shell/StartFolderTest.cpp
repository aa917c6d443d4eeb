/*
 * Tests how the console picks the folder it starts in and how it fills the user's data folder from
 * the installed files. The choice is checked first as a plain table through Choose, then through
 * ChooseHere on real folders whose permissions decide it. The Seeding tests put installed files in
 * one temporary folder, run Prepare on a data folder in another, and compare the names, contents
 * and modes found on disk. Steps within a test build on what the previous Prepare left behind. The
 * current folder, umask and user belong to the whole process, so tests restore them or use a
 * forked child.
 */
#include "console/shell/StartFolder.h"

#include "console/shell/ConsoleSettings.h"
#include "console/shell/SeededFiles.h"
#include "platform/files/Files.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserDataHome.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

using namespace console;
using namespace platform;
namespace fs = std::filesystem;

namespace {

using Place = StartFolder::Place;

TEST(StartFolder, TheChoiceTable) {
    const struct {
        bool given, asked, settings, writable;
        Place place;
    } table[] = {
        {true, false, false, false, Place::Given},
        {true, true, false, false, Place::Given}, // --start-folder wins
        {false, true, true, true, Place::UserData},
        {false, false, false, false, Place::UserData}, // nowhere to keep settings here
        {false, false, true, false, Place::Current},   // a read-only folder with its settings
        {false, false, false, true, Place::Current},   // a folder of the user's own
        {false, false, true, true, Place::Current},
    };
    for (const auto& c : table) {
        // The four flags are joined in the order of the table's columns, so a failure tells which
        // row it came from.
        SCOPED_TRACE(::testing::Message() << c.given << c.asked << c.settings << c.writable);
        EXPECT_EQ(StartFolder::Choose(c.given, c.asked, c.settings, c.writable), c.place);
    }
}

// The choice in `folder` for the user `nobody` (root may write anywhere), or for this user.
Place ChosenIn(const std::string& folder) {
    // A user other than root is already bound by the permission bits, so this process can ask for
    // itself. The current folder is put back because later tests share it.
    if (!RunningAsRoot()) {
        const std::string before = CurrentFolder();
        EXPECT_TRUE(SetCurrentFolder(folder));
        const Place place = StartFolder::ChooseHere(false, false);
        SetCurrentFolder(before);
        return place;
    }
    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    EXPECT_TRUE(nobody && nogroup);
    // Place::Given is none of the answers the callers expect, so their own comparison fails too.
    if (!nobody || !nogroup)
        return Place::Given;
    // Root given up with setuid cannot be taken back, so a child gives it up and this process
    // stays root for the remaining tests.
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: groups can be changed only while still root, so setuid comes after
        // them. The folder is entered last, as nobody, which needs search permission on the whole
        // path.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup->gr_gid) != 0 ||
            ::setuid(nobody->pw_uid) != 0 || !SetCurrentFolder(folder))
            ::_exit(99);
        ::_exit(static_cast<int>(StartFolder::ChooseHere(false, false)));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 99 means the child never got as far as asking, so it must not pass for a Place.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 99) << status;
    return static_cast<Place>(WEXITSTATUS(status));
}

TEST(StartFolder, TheChoiceLooksAtTheCurrentFolder) {
    TempFolder tmp;
    // The child running as nobody has to pass through this folder to reach the three below it.
    fs::permissions(tmp.Path(), fs::perms(0755));
    const std::string own = tmp / "own", kept = tmp / "kept", closed = tmp / "closed";
    for (const std::string& folder : {own, kept, closed})
        fs::create_directory(folder);
    // The settings are written before the folder loses its write permission; a user other than
    // root could not create them afterwards.
    ConsoleSettings::CreateDefaultSettings(ConsoleSettings::PathIn(kept));
    fs::permissions(own, fs::perms(0777));
    fs::permissions(kept, fs::perms(0555));
    fs::permissions(closed, fs::perms(0555));

    // The three folders give settings and writable as 0 and 1, then 1 and 0, then 0 and 0,
    // matching rows of the table above. Only the last has neither.
    EXPECT_EQ(ChosenIn(own), Place::Current);
    EXPECT_EQ(ChosenIn(kept), Place::Current);
    EXPECT_EQ(ChosenIn(closed), Place::UserData);
    const std::string before = CurrentFolder();
    ASSERT_TRUE(SetCurrentFolder(own));
    // The same folder gave Place::Current when nothing was asked, so here the flags alone change
    // the answer.
    EXPECT_EQ(StartFolder::ChooseHere(false, true), Place::UserData);
    EXPECT_EQ(StartFolder::ChooseHere(true, true), Place::Given);
    SetCurrentFolder(before);
}

// The installed data files: two message files, the sample device file and a folder.
class Seeding : public ::testing::Test {
protected:
    // Each file's text holds its state and its name, so reading a copy tells both which file it
    // came from and which version.
    void SetUp() override {
        fs::create_directories(shipped / "doc");
        for (const char* name : kShipped)
            WriteWholeFile(shipped / name, std::string("shipped ") + name);
    }
    // Lists every entry, folders and links included, so comparing the whole set also catches a
    // stray temporary file.
    std::set<std::string> Names(const std::string& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    static constexpr const char* kShipped[] = {"English.dvl", "Italiano.dvl",
                                               "CNS_DEMO0001$01.DCN"};
    TempFolder tmp;
    TempFolder shipped;
    // The copies and the list of what was copied in.
    const std::set<std::string> kSeeded = {"English.dvl", "Italiano.dvl", "CNS_DEMO0001$01.DCN",
                                           SeededFiles::kManifest};
};

TEST_F(Seeding, AFreshFolderIsMadeWithItsParentsAndGetsEveryInstalledFile) {
    const std::string folder = tmp / "home/.local/share/dravina";
    // Under this mask a folder made with mode 0777 would come out as 0755. The owner-only modes
    // expected below therefore cannot come from the mask.
    const mode_t mask = ::umask(022);
    const StartFolder::Prepared prepared = StartFolder::Prepare(folder, shipped.Path());
    ::umask(mask);
    EXPECT_EQ(prepared.folder, folder);
    EXPECT_TRUE(prepared.notSeeded.empty());
    // No temporary is left, and the folder of the installed files is not copied.
    EXPECT_EQ(Names(folder), kSeeded);
    for (const char* name : kShipped)
        EXPECT_EQ(ReadWholeFile(folder + "/" + name), std::string("shipped ") + name);
    for (const char* made :
         {"home", "home/.local", "home/.local/share", "home/.local/share/dravina"})
        EXPECT_EQ(fs::status(tmp / made).permissions(), fs::perms::owner_all) << made;
}

TEST_F(Seeding, CopiesOnlyWhatIsMissingAndNeverReplacesTheUsersFiles) {
    const std::string folder = tmp / "dravina";
    fs::create_directory(folder);
    WriteWholeFile(folder + "/English.dvl", "my own texts");
    fs::create_directory(folder + "/Italiano.dvl"); // whatever is there under the name stays
    const StartFolder::Prepared prepared = StartFolder::Prepare(folder, shipped.Path());
    // A name that is already taken does not count as a file that failed to be copied.
    EXPECT_TRUE(prepared.notSeeded.empty());
    EXPECT_EQ(Names(folder), kSeeded);
    EXPECT_EQ(ReadWholeFile(folder + "/English.dvl"), "my own texts");
    EXPECT_TRUE(fs::is_directory(folder + "/Italiano.dvl"));
    EXPECT_EQ(ReadWholeFile(folder + "/CNS_DEMO0001$01.DCN"), "shipped CNS_DEMO0001$01.DCN");

    // A file the user removed comes back only while the console has no settings there.
    fs::remove(folder + "/CNS_DEMO0001$01.DCN");
    StartFolder::Prepare(folder, shipped.Path());
    EXPECT_TRUE(fs::exists(folder + "/CNS_DEMO0001$01.DCN"));
}

// A new installation: a copy the user never changed follows the installed file, an edited one
// is named once for each installed version it misses, a removed or linked one is the user's.
TEST_F(Seeding, AChangedInstalledFileReplacesOnlyCopiesTheUserNeverChanged) {
    const std::string folder = tmp / "dravina";
    StartFolder::Prepare(folder, shipped.Path());
    // From here on the folder has settings, so Prepare no longer brings back missing files and
    // only updates copies already there. The three files now stand for the three cases: English
    // untouched, Italiano edited, the device file removed.
    WriteWholeFile(ConsoleSettings::PathIn(folder), "the user's settings");
    WriteWholeFile(folder + "/Italiano.dvl", "my Italian texts");
    fs::remove(folder + "/CNS_DEMO0001$01.DCN");
    for (const char* name : kShipped)
        WriteWholeFile(shipped / name, std::string("upgraded ") + name);

    StartFolder::Prepared prepared = StartFolder::Prepare(folder, shipped.Path());
    EXPECT_TRUE(prepared.notSeeded.empty());
    EXPECT_EQ(prepared.keptEdited, std::vector<std::string>{folder + "/Italiano.dvl"});
    EXPECT_EQ(ReadWholeFile(folder + "/English.dvl"), "upgraded English.dvl");
    EXPECT_EQ(ReadWholeFile(folder + "/Italiano.dvl"), "my Italian texts");
    EXPECT_FALSE(fs::exists(folder + "/CNS_DEMO0001$01.DCN"));
    EXPECT_EQ(ReadWholeFile(ConsoleSettings::PathIn(folder)), "the user's settings");

    // Told once; the next installed version is told again.
    EXPECT_TRUE(StartFolder::Prepare(folder, shipped.Path()).keptEdited.empty());
    WriteWholeFile(shipped / "Italiano.dvl", "upgraded twice");
    // The edited copy now misses a second installed version, so it is named again although the
    // user did not touch it in between.
    EXPECT_EQ(StartFolder::Prepare(folder, shipped.Path()).keptEdited.size(), 1u);

    // A copy the user replaced by a link is left, and so is what it points at.
    WriteWholeFile(tmp / "elsewhere.dvl", "upgraded English.dvl");
    // The link's target holds the very bytes Prepare last copied in, so judged by contents alone
    // it would look like an unchanged copy. The test passes only if the link itself is noticed.
    fs::remove(folder + "/English.dvl");
    fs::create_symlink(tmp / "elsewhere.dvl", folder + "/English.dvl");
    WriteWholeFile(shipped / "English.dvl", "upgraded twice");
    prepared = StartFolder::Prepare(folder, shipped.Path());
    EXPECT_TRUE(prepared.keptEdited.empty());
    EXPECT_TRUE(fs::is_symlink(folder + "/English.dvl"));
    EXPECT_EQ(ReadWholeFile(tmp / "elsewhere.dvl"), "upgraded English.dvl");
}

TEST_F(Seeding, AFolderWithSettingsIsNotSeededAgain) {
    const std::string folder = tmp / "dravina";
    fs::create_directory(folder);
    WriteWholeFile(ConsoleSettings::PathIn(folder), "the user's settings");
    StartFolder::Prepare(folder, shipped.Path());
    // Not even the list of copied files is written: settings without that list leave the folder
    // exactly as it was.
    EXPECT_EQ(Names(folder), std::set<std::string>{ConsoleSettings::kFileName});
    EXPECT_EQ(ReadWholeFile(ConsoleSettings::PathIn(folder)), "the user's settings");
}

TEST_F(Seeding, AFolderTheProductionRecordMadeIsSeededAndKeepsItsMode) {
    const std::string folder = tmp / "dravina";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0755));
    WriteWholeFile(folder + "/production.sqlite", "records");
    // The folder exists but has no settings, so it is filled like a new one. Its mode stays 0755,
    // whereas folders Prepare makes itself are owner-only.
    StartFolder::Prepare(folder, shipped.Path());
    std::set<std::string> expected = kSeeded;
    expected.insert("production.sqlite");
    EXPECT_EQ(Names(folder), expected);
    EXPECT_EQ(ReadWholeFile(folder + "/production.sqlite"), "records");
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0755));
}

TEST_F(Seeding, AFolderThatCannotBeMadeIsReportedWithItsPathAndTheReason) {
    // A plain file in the middle of the path makes creating anything below it fail with "Not a
    // directory". The message names the whole folder wanted, not the part that blocked it.
    WriteWholeFile(tmp / "home", "a file where a folder should be");
    const std::string folder = tmp / "home/.local/share/dravina";
    try {
        StartFolder::Prepare(folder, shipped.Path());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot make the data folder \"" + folder + "\": Not a directory");
    }
    EXPECT_EQ(ReadWholeFile(tmp / "home"), "a file where a folder should be");
}

// A data folder someone else could have put there: a link, or another user's folder (made as
// root and given to nobody, so it needs root).
TEST_F(Seeding, ALinkOrAnotherUsersFolderIsRefusedNamingItAndGetsNothing) {
    const std::string folder = tmp / "dravina";
    fs::create_directory(tmp / "elsewhere");
    fs::create_directory_symlink(tmp / "elsewhere", folder);
    try {
        StartFolder::Prepare(folder, shipped.Path());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the data folder \"" + folder + "\" is a symbolic link, refused");
    }
    // An empty target shows the refusal came before anything was written through the link.
    EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));
    // The link half has already run by now, so its failures still count when the rest is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const std::string theirs = tmp / "theirs";
    fs::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    try {
        StartFolder::Prepare(theirs, shipped.Path());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the data folder \"" + theirs + "\" belongs to another user, refused");
    }
    EXPECT_TRUE(fs::is_empty(theirs));
}

TEST_F(Seeding, EnterMakesTheUsersFolderCurrentOnlyWhenItIsTheChoice) {
    const std::string before = CurrentFolder();
    UserDataHome home(tmp / "data");
    fs::create_directory(tmp / "here");
    ASSERT_TRUE(SetCurrentFolder(tmp / "here"));

    // "here" is writable and has no settings, so without being asked Enter stays put, and the data
    // folder is not even created.
    EXPECT_EQ(StartFolder::Enter(false).folder, CurrentFolder());
    EXPECT_EQ(CurrentFolder(), tmp / "here");
    EXPECT_FALSE(fs::exists(tmp / "data"));

    EXPECT_EQ(StartFolder::Enter(true).folder, tmp / "data/dravina");
    EXPECT_EQ(CurrentFolder(), tmp / "data/dravina");

    // The previous Enter moved the process, so it must go back for the last check to show that a
    // failed Enter leaves the current folder alone.
    ASSERT_TRUE(SetCurrentFolder(tmp / "here"));
    // The data home is now a path where the next line puts a plain file, so no folder can be made
    // under it and Enter has to throw.
    UserDataHome blocked(tmp / "here/file");
    WriteWholeFile(tmp / "here/file", "x");
    EXPECT_THROW(StartFolder::Enter(true), std::runtime_error);
    EXPECT_EQ(CurrentFolder(), tmp / "here");
    SetCurrentFolder(before);
}

} // namespace
