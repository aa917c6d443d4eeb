// The console as a package installs it (the program in usr/bin, its window program in
// usr/libexec/dravina, its data files in usr/share/dravina), started where a workshop user starts
// it: it works in the user's data folder, made and seeded on first use, with --user-folder or
// where it could keep no settings.
#include "console/shell/CMainForm.h"
#include "console/shell/ConsoleSettings.h"
#include "console/shell/SeededFiles.h"
#include "console/shell/StartFolder.h"
#include "platform/files/Files.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserDataHome.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace console;
using namespace ecusim;
using namespace platform;
namespace fs = std::filesystem;

namespace {

const std::string kDevice = "CNS_DEMO0001$01.DCN";
// The data home of the run from the installed tree (every test program sets XDG_DATA_HOME).
const char* const kDataHomeVariable = "DRAVINA_TEST_INSTALLED_DATA_HOME";
const std::vector<std::string> kShipped = {"English.dvl", "Italiano.dvl", kDevice,
                                           "GEN_CAL00001$01.DGN", "SAMPLE.kpg"};

std::string Shipped(const std::string& name) {
    return std::string(name == "SAMPLE.kpg" ? FLASHER_DATA_DIR : DRAVINA_DATA_DIR) + "/" + name;
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

QJsonObject Json(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

struct Outcome {
    int status = -1;
    std::string output; // standard output and error
};

// An installed tree in a fresh folder, and a home whose data folder does not exist yet.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        // Others may enter it: the unprivileged runs go through it.
        fs::permissions(root.Path(), fs::perms(0755));
        fs::create_directories(root / "usr/bin");
        fs::create_directories(root / "usr/libexec/dravina");
        fs::create_directories(root / "usr/share/dravina");
        fs::copy_file(DRAVINA_PATH, Program());
        fs::copy_file(DRAVINA_WINDOW_PATH, root / "usr/libexec/dravina/dravina-window");
        for (const std::string& name : kShipped)
            fs::copy_file(Shipped(name), root / "usr/share/dravina/" + name);
        fs::create_directory(root / "home");
        fs::permissions(root / "home", fs::perms::all);
        fs::create_directory(Shell());
    }
    void TearDown() override {
        if (sim)
            sim.reset();
    }

    std::string Program() const { return root / "usr/bin/dravina"; }
    std::string Shell() const { return root / "shell"; }
    std::string UserFolder() const { return dataHome + "/dravina"; }

    // The stand-in ECU with the sample device, on a line any user may open.
    std::string StartEcu() {
        ConsoleOptions options;
        options.consoleCode = "DEMO0001";
        options.codesGiven = true;
        sim = std::make_unique<ConsoleSim>(options, DeviceStreamLayout::Read(Shipped(kDevice)));
        sim->Start();
        ::chmod(sim->SlavePath().c_str(), 0666);
        return sim->SlavePath();
    }

    // The installed dravina in `folder` with `args`, as a user who may not write there when
    // `unprivileged` (root may write anywhere).
    std::vector<std::string> Command(const std::string& folder, std::vector<std::string> args,
                                     bool unprivileged,
                                     std::vector<std::string> environment = {}) const {
        std::vector<std::string> argv = {"sh",
                                         "-c",
                                         "exec \"$0\" \"$@\" 2>&1",
                                         "env",
                                         "-C",
                                         folder,
                                         "-u",
                                         "DISPLAY",
                                         "-u",
                                         "WAYLAND_DISPLAY",
                                         "-u",
                                         "QT_QPA_PLATFORM",
                                         "HOME=" + root / "home",
                                         "XDG_DATA_HOME=" + dataHome,
                                         "XDG_CONFIG_HOME=" + root / "home/config"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.push_back(Program());
        argv.insert(argv.end(), args.begin(), args.end());
        return unprivileged && RunningAsRoot() ? AsNobody(argv) : argv;
    }
    Outcome Run(const std::string& folder, std::vector<std::string> args,
                bool unprivileged = false) const {
        ChildProcess child(Command(folder, std::move(args), unprivileged));
        Outcome outcome;
        outcome.output = child.Rest();
        outcome.status = child.Wait();
        return outcome;
    }

    // The installed files, each whole, beside `others`, the production record (identify leaves
    // one) and the list of what was copied in; nothing else, no temporary.
    void ExpectSeeded(const std::set<std::string>& others = {}) const {
        std::set<std::string> expected(kShipped.begin(), kShipped.end());
        expected.insert(SeededFiles::kManifest);
        expected.insert(others.begin(), others.end());
        std::set<std::string> names = Names(UserFolder());
        std::erase_if(names,
                      [](const std::string& name) { return name.starts_with("production"); });
        EXPECT_EQ(names, expected);
        for (const std::string& name : kShipped)
            EXPECT_EQ(ReadWholeFile(UserFolder() + "/" + name), ReadWholeFile(Shipped(name)))
                << name;
    }

    // Settings naming `port`, written as the window writes them.
    static void WriteSettings(const std::string& folder, const std::string& port) {
        ConsoleSettings settings;
        settings.Open(folder);
        SettingsFields fields;
        settings.ReadSettings(fields);
        fields.SerialSettings.portName = port;
        settings.WriteSettings(fields, nullptr);
    }

    TempFolder root;
    const std::string dataHome = root / "home/data";
    std::unique_ptr<ConsoleSim> sim;
};

TEST_F(Installed, ACommandWithTheUserFolderSeedsItAndReadsTheSettingsThere) {
    const std::string line = StartEcu();
    const Outcome first =
        Run(Shell(), {"--user-folder", "identify", "--json", "--port", "COM1=" + line});
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(Json(first.output)["console_device_file"].toString().toStdString(),
              UserFolder() + "/" + kDevice);
    ExpectSeeded(); // a command writes no settings
    for (const std::string& made : {dataHome, UserFolder()})
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
    EXPECT_TRUE(Names(Shell()).empty());

    // The settings the window keeps there name the port; a removed sample is not put back.
    WriteSettings(UserFolder(), "COM3");
    fs::remove(UserFolder() + "/Italiano.dvl");
    const Outcome second = Run(Shell(), {"--user-folder", "identify", "--json", "--port",
                                         "COM3=" + line, "--trace", "line.txt"});
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_FALSE(fs::exists(UserFolder() + "/Italiano.dvl"));
    // A name on the command line is the shell folder's.
    EXPECT_TRUE(fs::exists(Shell() + "/line.txt"));
    EXPECT_FALSE(fs::exists(UserFolder() + "/line.txt"));
    const Outcome unmapped = Run(Shell(), {"--user-folder", "identify", "--port", "COM1=" + line});
    EXPECT_EQ(unmapped.status, 1) << unmapped.output;
}

// A new installation with a changed message file: the copy the user never touched follows it,
// an edited copy stays as the user left it and is named once; both with settings kept there.
TEST_F(Installed, AnUpgradeReachesUnchangedCopiesAndLeavesEditedOnes) {
    const std::string line = StartEcu();
    const std::vector<std::string> identify = {"--user-folder", "identify", "--port",
                                               "COM1=" + line};
    ASSERT_EQ(Run(Shell(), identify).status, 0);
    WriteSettings(UserFolder(), "COM1");
    const std::string edited = ReadWholeFile(UserFolder() + "/Italiano.dvl") + "\n";
    WriteWholeFile(UserFolder() + "/Italiano.dvl", edited);

    // The upgrade: both message files change.
    for (const char* name : {"English.dvl", "Italiano.dvl"})
        WriteWholeFile(root / ("usr/share/dravina/" + std::string(name)),
                       ReadWholeFile(Shipped(name)) + "\n\n");
    const Outcome upgraded = Run(Shell(), identify);
    ASSERT_EQ(upgraded.status, 0) << upgraded.output;
    EXPECT_EQ(ReadWholeFile(UserFolder() + "/English.dvl"),
              ReadWholeFile(root / "usr/share/dravina/English.dvl"));
    EXPECT_EQ(ReadWholeFile(UserFolder() + "/Italiano.dvl"), edited);
    const std::string told = "dravina: the installed Italiano.dvl has changed; your edited copy " +
                             UserFolder() + "/Italiano.dvl is kept as it is\n";
    EXPECT_NE(upgraded.output.find(told), std::string::npos) << upgraded.output;
    EXPECT_EQ(upgraded.output.find("English.dvl"), std::string::npos) << upgraded.output;

    // Said once; the unchanged copy is the installed file's again and stays so.
    const Outcome next = Run(Shell(), identify);
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(next.output.find("Italiano.dvl"), std::string::npos) << next.output;
    EXPECT_EQ(ReadWholeFile(UserFolder() + "/Italiano.dvl"), edited);
    // No temporary is left beside the replaced copy.
    std::set<std::string> names = Names(UserFolder());
    std::erase_if(names, [](const std::string& name) { return name.starts_with("production"); });
    std::set<std::string> expected(kShipped.begin(), kShipped.end());
    expected.insert({SeededFiles::kManifest, ConsoleSettings::kFileName});
    EXPECT_EQ(names, expected);
}

// A data folder seeded by a version that kept no list: the copies equal to the installed files
// are taken as never changed, and follow the next installation.
TEST_F(Installed, AFolderSeededBeforeTheListFollowsTheNextUpgrade) {
    const std::string line = StartEcu();
    const std::vector<std::string> identify = {"--user-folder", "identify", "--port",
                                               "COM1=" + line};
    ASSERT_EQ(Run(Shell(), identify).status, 0);
    WriteSettings(UserFolder(), "COM1");
    fs::remove(UserFolder() + "/" + SeededFiles::kManifest);
    ASSERT_EQ(Run(Shell(), identify).status, 0);
    EXPECT_TRUE(fs::exists(UserFolder() + "/" + SeededFiles::kManifest));
    WriteWholeFile(root / "usr/share/dravina/English.dvl",
                   ReadWholeFile(Shipped("English.dvl")) + "\n");
    ASSERT_EQ(Run(Shell(), identify).status, 0);
    EXPECT_EQ(ReadWholeFile(UserFolder() + "/English.dvl"),
              ReadWholeFile(root / "usr/share/dravina/English.dvl"));
}

TEST_F(Installed, AFolderTheUserCannotWriteSendsACommandToTheUserFolderUnlessItHasSettings) {
    const std::string line = StartEcu();
    fs::permissions(Shell(), fs::perms(0555));
    const Outcome run = Run(Shell(), {"identify", "--json", "--port", "COM1=" + line}, true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Json(run.output)["console_device_file"].toString().toStdString(),
              UserFolder() + "/" + kDevice);
    ExpectSeeded();

    // A read-only folder with its own settings and device file is the console's as before.
    const std::string kept = root / "kept";
    fs::create_directory(kept);
    fs::copy_file(Shipped(kDevice), kept + "/" + kDevice);
    WriteSettings(kept, "COM2");
    // Written private, as settings are; whoever prepared the folder opened it to its users.
    fs::permissions(ConsoleSettings::PathIn(kept), fs::perms(0644));
    fs::permissions(kept, fs::perms(0555));
    const Outcome there = Run(kept, {"identify", "--json", "--port", "COM2=" + line}, true);
    ASSERT_EQ(there.status, 0) << there.output;
    EXPECT_EQ(Json(there.output)["console_device_file"].toString().toStdString(),
              kept + "/" + kDevice);
}

TEST_F(Installed, AUserFolderThatCannotBeMadeEndsACommandWithItsPathAndTheReason) {
    WriteWholeFile(root / "home/data", "a file where the data folder should be");
    const Outcome run = Run(Shell(), {"--user-folder", "identify", "--port", "COM1=/dev/null"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output,
              "dravina: cannot make the data folder \"" + UserFolder() + "\": Not a directory\n");
}

TEST_F(Installed, TheWindowFromAReadOnlyFolderMakesTheUserFolderAndKeepsItsSettingsThere) {
    fs::permissions(Shell(), fs::perms(0555));
    // The first run asks for a message file in a box that waits for the user: the test waits
    // for the settings file and ends the program.
    ChildProcess window(Command(Shell(), {"--user-folder"}, false, {"QT_QPA_PLATFORM=offscreen"}));
    const std::string settings = ConsoleSettings::PathIn(UserFolder());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(settings) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    window.Signal(SIGKILL);
    window.Wait();
    ASSERT_TRUE(fs::exists(settings));
    ExpectSeeded({ConsoleSettings::kFileName});
    EXPECT_TRUE(Names(Shell()).empty());
}

// Where the window's file dialogs start in an installed tree: this test program runs again
// from one, as the case below.
TEST_F(Installed, TheWindowsFileDialogsStartInTheUserFolderWhenItWorksThere) {
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    fs::copy_file(self, root / "usr/bin/test_e2e_user_folder");
    ChildProcess run({"env", std::string(kDataHomeVariable) + "=" + dataHome,
                      "QT_QPA_PLATFORM=offscreen", root / "usr/bin/test_e2e_user_folder",
                      "--gtest_also_run_disabled_tests",
                      "--gtest_filter=InstalledWindow.DISABLED_DialogStarts"});
    const std::string output = run.Rest();
    EXPECT_EQ(run.Wait(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

// Run only by the test above, from the installed tree.
TEST(InstalledWindow, DISABLED_DialogStarts) {
    const std::string shipped = InstalledDataFolder();
    ASSERT_FALSE(shipped.empty());
    const char* dataHome = std::getenv(kDataHomeVariable);
    ASSERT_NE(dataHome, nullptr);
    UserDataHome home(dataHome);
    const std::string before = CurrentFolder();
    auto messageDialogStart = [](const std::string& pick) {
        ScriptedDialogs dialogs;
        dialogs.files = {pick};
        TMainForm form;
        form.show();
        EXPECT_GE(dialogs.asked.size(), 2u);
        if (dialogs.asked.size() < 2)
            return std::string("(none)");
        EXPECT_EQ(dialogs.asked[0].text, "Messages File Not Found");
        EXPECT_EQ(dialogs.asked[1].kind, "open");
        return dialogs.asked[1].start;
    };

    const StartFolder::Prepared prepared = StartFolder::Enter(true);
    ASSERT_EQ(prepared.folder, UserDataFolder());
    EXPECT_EQ(messageDialogStart(prepared.folder + "/English.dvl"), prepared.folder);

    TempFolder elsewhere;
    ASSERT_TRUE(SetCurrentFolder(elsewhere.Path()));
    EXPECT_EQ(messageDialogStart(shipped + "/English.dvl"), shipped);
    SetCurrentFolder(before);
}

} // namespace
