#include "tests/console/shell/MainFormRig.h"

#include "console/live/AddedMessages.h"
#include "console/live/PacchettoCons.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Answer = Dialogs::Answer;
using Icon = Dialogs::Icon;
namespace fs = std::filesystem;

std::string Std(const QString& text) {
    return text.toStdString();
}

bool IsRoot() {
    return ::geteuid() == 0;
}

// Writes until the file system has no byte left: page by page, then byte by byte.
bool FillUp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string chunk(65536, 'f');
    for (size_t size = chunk.size(); size > 0; size /= 2)
        while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size))
            ;
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

std::set<std::string> TemporariesIn(const std::string& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".C_Cns.cfg.", 0) == 0)
            found.insert(entry.path().filename().string());
    return found;
}

// Runs the current test again as the user nobody, for whom root's folder without write
// permission really refuses new files. Empty when it passed there, else what went wrong.
std::string RunCurrentTestAsNobody() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups env -u "
                                "XDG_RUNTIME_DIR HOME=/tmp '" +
                                self + "' --gtest_filter='" + name + "' 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return "cannot run setpriv";
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, child)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(child);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        output.find("[       OK ] " + name) == std::string::npos)
        return "as nobody:\n" + output;
    return {};
}

enum class Refusal { FullDisk, ReadOnlyMount, NoWritePermission };
enum class Command { Start, Exit };

struct SaveCase {
    const char* name;
    Refusal refusal;
    Command command;
    const char* cause; // the system's text for the refusal
};

std::ostream& operator<<(std::ostream& out, const SaveCase& c) {
    return out << c.name;
}

// A start folder `box` whose settings file the system refuses to replace.
class MainFormSaveTest : public MainFormRig, public ::testing::WithParamInterface<SaveCase> {
protected:
    void TearDown() override {
        MainFormRig::TearDown();
        if (mounted_)
            ::umount2(box.c_str(), MNT_DETACH);
    }

    // Fills the start folder (message files, device, settings naming both), makes it refuse
    // new files and enters it; gives the reason when this machine cannot.
    std::string PrepareRefusingStartFolder(Refusal refusal) {
        box = start / "box";
        std::string filled = box;
        fs::create_directory(box);
        switch (refusal) {
        case Refusal::FullDisk:
            if (!IsRoot())
                return "mounting a tmpfs needs root";
            if (::mount("tmpfs", box.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
                return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            mounted_ = true;
            break;
        case Refusal::ReadOnlyMount:
            if (!IsRoot())
                return "a bind mount needs root";
            filled = start / "source";
            fs::create_directory(filled);
            break;
        case Refusal::NoWritePermission:
            break;
        }
        for (const char* file : {"English.dvl", kDemoDevice.c_str()})
            fs::copy_file(std::string(DRAVINA_DATA_DIR) + "/" + file, filled + "/" + file);
        ConsoleSettings settings;
        settings.Open(filled);
        SettingsFields fields;
        settings.ReadSettings(fields);
        fields.ConsoleDeviceFile = box + "/" + kDemoDevice;
        fields.MessagesFile = box + "/English.dvl";
        fields.SerialSettings.portName = "COM1";
        settings.WriteSettings(fields, nullptr);

        switch (refusal) {
        case Refusal::FullDisk:
            if (!FillUp(box + "/filler"))
                return "the tmpfs did not fill up";
            break;
        case Refusal::ReadOnlyMount:
            if (::mount(filled.c_str(), box.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("cannot bind mount: ") + std::strerror(errno);
            mounted_ = true;
            if (::mount(nullptr, box.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
                0)
                return std::string("cannot make the bind mount read-only: ") + std::strerror(errno);
            break;
        case Refusal::NoWritePermission:
            fs::permissions(box, fs::perms(0555));
            break;
        }
        if (!SetCurrentFolder(box))
            return "cannot enter the start folder";
        return {};
    }

    // Lets the start folder take files again.
    void Relent(Refusal refusal) {
        switch (refusal) {
        case Refusal::FullDisk:
            fs::remove(box + "/filler");
            break;
        case Refusal::ReadOnlyMount:
            ASSERT_EQ(::mount(nullptr, box.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr), 0);
            break;
        case Refusal::NoWritePermission:
            fs::permissions(box, fs::perms(0755));
            break;
        }
    }

    std::string SavedCount() const {
        AppCfg doc;
        doc.Load(box + "/C_Cns.cfg");
        for (unsigned r = 0; r < doc.RecordCount("CNSCFGTABLE"); ++r)
            if (doc.GetField("CNSCFGTABLE", "CODICE_OGGETTO", r) == "3")
                return doc.GetField("CNSCFGTABLE", "NUMERO_POS", r);
        return "<none>";
    }

    std::string box;

private:
    bool mounted_ = false;
};

TEST_P(MainFormSaveTest, RefusedSaveNamesTheCauseKeepsTheFileAndTrapsNoOne) {
    const SaveCase& c = GetParam();
    if (c.refusal == Refusal::NoWritePermission && IsRoot()) {
        // Root writes into any folder: the refusal is real only for an ordinary user.
        if (::access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "needs setpriv to run as an ordinary user";
        const std::string failure = RunCurrentTestAsNobody();
        EXPECT_EQ(failure, "");
        return;
    }
    if (const std::string reason = PrepareRefusingStartFolder(c.refusal); !reason.empty())
        GTEST_SKIP() << reason;

    StartEcu();
    Open();
    ASSERT_NE(form->ConsolePacket(), nullptr);
    ASSERT_EQ(form->StartFolder(), box);
    ASSERT_TRUE(dialogs.asked.empty());
    const std::string path = box + "/C_Cns.cfg";
    const std::string before = ReadWholeFile(path);
    const std::string failure = "Save " + path + ": " + c.cause;
    using namespace AddedMessage;

    if (c.command == Command::Start) {
        StartConsole(); // the console streams in spite of the refused save
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].text, failure + "\n" + english[SettingsKeptInMemory]);
        EXPECT_EQ(dialogs.asked[0].caption, english[SettingsCaption]);
        EXPECT_EQ(dialogs.asked[0].icon, Icon::Warning);
        EXPECT_EQ(dialogs.asked[0].buttons, Dialogs::Buttons::Ok);
        EXPECT_EQ(ReadWholeFile(path), before);
        EXPECT_TRUE(TemporariesIn(box).empty());
        Item("FermaConsole")->trigger();
        EXPECT_FALSE(Running());

        // The settings kept in memory reach the file once the folder takes it.
        Relent(c.refusal);
        dialogs.answers = {Answer::Yes};
        form->close();
        EXPECT_TRUE(form->Closed());
        EXPECT_EQ(dialogs.asked.size(), 2u);
        EXPECT_EQ(SavedCount(), std::to_string(form->ConsolePacket()->QuantityCount()));
    } else {
        dialogs.answers = {Answer::Yes, Answer::No};
        form->close();
        EXPECT_FALSE(form->Closed());
        ASSERT_EQ(dialogs.asked.size(), 2u);
        EXPECT_EQ(dialogs.asked[0].text, english[71]);
        EXPECT_EQ(dialogs.asked[1].text, failure + "\n" + english[ExitWithoutSaving]);
        EXPECT_EQ(dialogs.asked[1].caption, english[SettingsCaption]);
        EXPECT_EQ(dialogs.asked[1].icon, Icon::Warning);
        EXPECT_EQ(dialogs.asked[1].buttons, Dialogs::Buttons::YesNo);
        EXPECT_EQ(dialogs.asked[1].preferred, Answer::No);
        // Still a working window.
        StartConsole();
        Item("FermaConsole")->trigger();

        dialogs.asked.clear();
        dialogs.answers = {Answer::Yes, Answer::Yes};
        form->close();
        EXPECT_TRUE(form->Closed());
        ASSERT_EQ(dialogs.asked.size(), 2u);
        EXPECT_EQ(dialogs.asked[1].text, failure + "\n" + english[ExitWithoutSaving]);
        EXPECT_EQ(ReadWholeFile(path), before);
        EXPECT_TRUE(TemporariesIn(box).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, MainFormSaveTest,
    ::testing::Values(
        SaveCase{"FullDiskStart", Refusal::FullDisk, Command::Start, "No space left on device"},
        SaveCase{"FullDiskExit", Refusal::FullDisk, Command::Exit, "No space left on device"},
        SaveCase{"ReadOnlyMountStart", Refusal::ReadOnlyMount, Command::Start,
                 "Read-only file system"},
        SaveCase{"ReadOnlyMountExit", Refusal::ReadOnlyMount, Command::Exit,
                 "Read-only file system"},
        SaveCase{"NoWritePermissionStart", Refusal::NoWritePermission, Command::Start,
                 "Permission denied"},
        SaveCase{"NoWritePermissionExit", Refusal::NoWritePermission, Command::Exit,
                 "Permission denied"}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

} // namespace
