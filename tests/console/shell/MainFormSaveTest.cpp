/*
 * Opens the main window on folders whose file system really refuses writes, then checks what the
 * user is told, what stays on disk and whether the window goes on working. One fixture spoils the
 * start folder with the settings, the other the data logger's folder, and both do so before the
 * window opens. Preparation returns a reason string, and a non-empty one turns the case into a
 * skip. Dialog answers are scripted in `dialogs.answers`, and what was shown is read back from
 * `dialogs.asked`.
 */
#include "tests/console/shell/MainFormRig.h"

#include "console/live/PacchettoCons.h"
#include "console/messages/AddedMessages.h"
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace console;
using namespace platform;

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
    // Sizes run 65536, 32768 and so on down to 1. A short or failed write ends the inner loop and
    // half the size is tried next, so smaller writes use up what a larger one could not.
    for (size_t size = chunk.size(); size > 0; size /= 2)
        while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size))
            ;
    // The write that failed last was of one byte, so errno tells why not even that fits. It is
    // read before close, which may set errno itself.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

// Collects names that begin with `.C_Cns.cfg.`; C_Cns.cfg itself does not count. The tests expect
// an empty set after a refused save, so that no half-made copy stays behind.
std::set<std::string> TemporariesIn(const std::string& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".C_Cns.cfg.", 0) == 0)
            found.insert(entry.path().filename().string());
    return found;
}

// A mount of the test's own, taken away (lazily, even while in use) when the test ends: after
// the window is gone, before the temporary folder is.
class Mount {
public:
    Mount() = default;
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    ~Mount() {
        if (!target_.empty())
            ::umount2(target_.c_str(), MNT_DETACH);
    }

    // Empty when mounted, else why not.
    std::string Make(const char* source, const std::string& target, const char* type,
                     unsigned long flags, const char* data) {
        if (!IsRoot())
            return "mounting needs root";
        if (::mount(source, target.c_str(), type, flags, data) != 0)
            return std::string("cannot mount ") + (type ? type : "a bind") + ": " +
                   std::strerror(errno);
        // Set only after success: the destructor unmounts whatever is named here, so a failed Make
        // leaves it nothing to undo.
        target_ = target;
        return {};
    }
    // Changes the mount in place; MS_REMOUNT ignores source and type, hence the nulls. The flags
    // given replace the old ones, so MS_BIND alone makes a mount writable again that MS_BIND |
    // MS_RDONLY had made read-only. On false, errno still holds the cause.
    bool Remount(unsigned long flags) {
        return ::mount(nullptr, target_.c_str(), nullptr, MS_REMOUNT | flags, nullptr) == 0;
    }

private:
    std::string target_;
};

struct ChildRun {
    bool started = false; // setpriv could become nobody
    std::string failure;  // empty when the test passed there
};

// Runs the current test again as the user nobody, for whom root's folder without write
// permission really refuses new files.
ChildRun RunCurrentTestAsNobody() {
    // For a parameterised test the two names include the instantiation and the case, as in
    // `Refusals/MainFormSaveTest` and a name ending in `/NoWritePermissionStart`. With no wildcard
    // in it, the filter picks this one case.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // In the child IsRoot() is false, so the test takes its direct path and starts no further
    // child. The runtime folder and HOME would otherwise be inherited from root. The error stream
    // joins the pipe so that setpriv's own complaint is seen below.
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups env -u "
                                "XDG_RUNTIME_DIR HOME=/tmp '" +
                                self + "' --gtest_filter='" + name + "' 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return {};
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, child)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(child);
    if (output.rfind("setpriv:", 0) == 0)
        return {false, output};
    // A zero status is not enough, as googletest also exits with 0 when the test was skipped or
    // the filter matched nothing. Only the OK line proves that the case passed, so a skip inside
    // the child counts as a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        output.find("[       OK ] " + name) == std::string::npos)
        return {true, "as nobody:\n" + output};
    return {true, {}};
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
    // Fills the start folder (message files, device, settings naming both), makes it refuse
    // new files and enters it; gives the reason when this machine cannot.
    std::string PrepareRefusingStartFolder(Refusal refusal) {
        box = start / "box";
        // Where the files are written. It differs from `box` only for the read-only mount, whose
        // separate source folder is filled first and then shown at `box`.
        std::string filled = box;
        fs::create_directory(box);
        switch (refusal) {
        case Refusal::FullDisk:
            // Mounted before the files are copied, because a mount hides what the folder held
            // before. One megabyte has to take the data files and the settings; the filler uses up
            // the rest later.
            if (std::string reason = mount_.Make("tmpfs", box, "tmpfs", 0, "size=1m,mode=0755");
                !reason.empty())
                return reason;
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
        // The settings name paths under `box` even when they are written to the source folder,
        // since the window works in `box`.
        fields.ConsoleDeviceFile = box + "/" + kDemoDevice;
        fields.MessagesFile = box + "/English.dvl";
        fields.SerialSettings.portName = "COM1";
        // Has to happen while the folder still takes files. It leaves the settings file that the
        // test compares byte for byte after the refused save.
        settings.WriteSettings(fields, nullptr);

        switch (refusal) {
        case Refusal::FullDisk:
            if (!FillUp(box + "/filler"))
                return "the tmpfs did not fill up";
            break;
        case Refusal::ReadOnlyMount:
            if (std::string reason = mount_.Make(filled.c_str(), box, nullptr, MS_BIND, nullptr);
                !reason.empty())
                return reason;
            // A bind mount does not take MS_RDONLY in the call that makes it, so read-only needs
            // this second call.
            if (!mount_.Remount(MS_BIND | MS_RDONLY))
                return std::string("cannot make the bind mount read-only: ") + std::strerror(errno);
            break;
        case Refusal::NoWritePermission:
            // 0555 still allows reading and entering but forbids creating, renaming and removing
            // entries, so the window can load its files and yet not replace the settings.
            fs::permissions(box, fs::perms(0555));
            break;
        }
        // Entered last: a process already inside would stay in the folder underneath the new
        // mount.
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
            ASSERT_TRUE(mount_.Remount(MS_BIND));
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
    // Belongs to the derived fixture, so it is destroyed before the members of MainFormRig.
    Mount mount_;
};

TEST_P(MainFormSaveTest, RefusedSaveNamesTheCauseKeepsTheFileAndTrapsNoOne) {
    const SaveCase& c = GetParam();
    if (c.refusal == Refusal::NoWritePermission && IsRoot()) {
        // Root writes into any folder: the refusal is real only for an ordinary user.
        if (::access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "needs setpriv to run as an ordinary user";
        if (const std::string reason =
                NobodyCannotRead({fs::read_symlink("/proc/self/exe").string(),
                                  std::string(DRAVINA_DATA_DIR) + "/English.dvl"});
            !reason.empty())
            GTEST_SKIP() << "cannot run as an ordinary user: " << reason;
        const ChildRun child = RunCurrentTestAsNobody();
        if (!child.started)
            GTEST_SKIP() << "cannot run as nobody: " << child.failure;
        EXPECT_EQ(child.failure, "");
        return;
    }
    if (const std::string reason = PrepareRefusingStartFolder(c.refusal); !reason.empty())
        GTEST_SKIP() << reason;

    StartEcu();
    Open();
    ASSERT_NE(form->Session().ConsolePacket(), nullptr);
    ASSERT_EQ(form->Session().StartFolder(), box);
    ASSERT_TRUE(dialogs.asked.empty());
    const std::string path = box + "/C_Cns.cfg";
    const std::string before = ReadWholeFile(path);
    // For a full disk this reads `Save <box>/C_Cns.cfg: No space left on device`. The user is told
    // the name of the settings file, not of a temporary one.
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
        // One answer is enough, for the exit question. The save now succeeds, so nobody asks about
        // leaving without saving, and the total is two: the earlier warning and this question.
        dialogs.answers = {Answer::Yes};
        form->close();
        EXPECT_TRUE(form->Closed());
        EXPECT_EQ(dialogs.asked.size(), 2u);
        EXPECT_EQ(SavedCount(), std::to_string(form->Session().ConsolePacket()->QuantityCount()));
    } else {
        // Yes to leaving, then No to leaving without the save: the window must stay open.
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

        // Drops whatever the start above asked, so that the indexes below count from the second
        // close.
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

// Pairs each refusal with both commands. The causes are the C library's untranslated texts for
// ENOSPC, EROFS and EACCES, so a translated message would not match.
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

struct LoggerCase {
    const char* name;
    // 0 lets the recording begin and run out of room; MS_RDONLY refuses its first file. The checks
    // at the end of the test are chosen by this value.
    unsigned long mountFlags;
    // The file whose write fails first, and the system's text.
    const char* failingFile;
    const char* cause;
};

std::ostream& operator<<(std::ostream& out, const LoggerCase& c) {
    return out << c.name;
}

// The data logger on a file system that refuses its files.
class MainFormLoggerTest : public MainFormRig, public ::testing::WithParamInterface<LoggerCase> {
protected:
    // The folder must exist to serve as the mount point. With pages of 4096 bytes, 8k is two
    // pages, and a write that needs a third is refused.
    std::string MountDataFolder(unsigned long flags) {
        dataFolder_ = start / "DatiCons";
        fs::create_directory(dataFolder_);
        // Two pages: one for each file's header and first lines.
        return mount_.Make("tmpfs", dataFolder_, "tmpfs", flags, "size=8k,mode=0755");
    }

    // Sorted, since directory order is arbitrary: two calls can then be compared, and files that
    // differ only in extension come as .idx, .med, .tut.
    std::vector<std::string> Recorded() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(dataFolder_))
            files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Whole lines only: the header, then lines of one value per quantity.
    void ExpectWholeLines(const std::string& file, size_t minLines) const {
        SCOPED_TRACE(file);
        const std::string text = ReadWholeFile(file);
        // Stops here for a shorter text, as size() - 2 would wrap around and substr would throw.
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        const int quantities = form->Session().ConsolePacket()->QuantityCount();
        size_t lines = 0;
        // With lines of 3 and 1 characters the breaks are found at 3 and 6, the search from 8
        // finds nothing and `lines` is 2. Text after the last break is not counted, which is why
        // the ending is checked above.
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos;
             at = end + 2, ++lines) {
            const std::string line = text.substr(at, end - at);
            const auto tabs = std::count(line.begin(), line.end(), '\t');
            // With three quantities the header has three tabs and a line of values two, so a line
            // cut short shows up as a missing tab.
            EXPECT_EQ(tabs, lines == 0 ? quantities : quantities - 1) << "line " << lines;
        }
        EXPECT_GE(lines, minLines);
    }

    std::string dataFolder_;

private:
    Mount mount_;
};

TEST_P(MainFormLoggerTest, RefusedWriteStopsTheRecordingWithItsCauseAndTheConsoleStreamsOn) {
    const LoggerCase& c = GetParam();
    if (const std::string reason = MountDataFolder(c.mountFlags); !reason.empty())
        GTEST_SKIP() << reason;
    StartEcu([](ConsoleOptions& options) { options.frameIntervalMs = 5; });
    WriteSettingsFile(device, start / "English.dvl");
    Open();
    StartConsole();
    Item("AvviaAcquisizione")->trigger();
    ASSERT_TRUE(WaitFor([&] { return !dialogs.asked.empty(); })) << "the recording never stopped";

    // The box names the file as the recording named it: DatiCons/_Data<date><time>.<kind>.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    const std::string& text = dialogs.asked[0].text;
    const std::string lead = english[AddedMessage::RecordingStopped] + dataFolder_ + "/_Data";
    const std::string tail = std::string(".") + c.failingFile + ": " + c.cause;
    // Leaves exactly 14 characters between lead and tail, checked below to be digits. Asserted
    // first, because the later substr calls rely on this length.
    ASSERT_EQ(text.size(), lead.size() + 14 + tail.size()) << text;
    EXPECT_EQ(text.substr(0, lead.size()), lead);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.substr(lead.size(), 14).find_first_not_of("0123456789"), std::string::npos)
        << text;
    EXPECT_EQ(dialogs.asked[0].caption, english[2]);
    EXPECT_EQ(dialogs.asked[0].icon, Icon::Error);

    // Not recording, as after "Ferma": the user may start again.
    EXPECT_TRUE(Item("AvviaAcquisizione")->isEnabled());
    EXPECT_FALSE(Item("FermaAcquisizione")->isEnabled());
    EXPECT_FALSE(Button("AvviaAcquisizioneSpeedButton")->isHidden());
    EXPECT_TRUE(Button("FermaAcquisizioneSpeedButton")->isHidden());
    EXPECT_EQ(Std(Panel(1)), english[28] + ":");
    EXPECT_EQ(Std(Panel(3)), english[34]);

    // The stream goes on and no recording starts by itself.
    const std::vector<std::string> files = Recorded();
    std::vector<uintmax_t> sizes;
    for (const std::string& file : files)
        sizes.push_back(fs::file_size(file));
    std::vector<QString> shown;
    for (int n = 0; n < Probe(*form).Viewer()->ShownCount(); ++n)
        shown.push_back(Value(n));
    EXPECT_TRUE(WaitFor([&] {
        for (int n = 0; n < Probe(*form).Viewer()->ShownCount(); ++n)
            if (Value(n) != shown[static_cast<size_t>(n)])
                return true;
        return false;
    })) << "the values stopped moving";
    EXPECT_TRUE(Running());
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(Recorded(), files);
    for (size_t f = 0; f < files.size(); ++f)
        EXPECT_EQ(fs::file_size(files[f]), sizes[f]) << files[f];

    if (c.mountFlags == 0) { // the disk took the first lines
        // In name order: the index, the .med, the .tut.
        ASSERT_EQ(files.size(), 3u);
        EXPECT_EQ(fs::path(files[0]).extension(), ".idx");
        EXPECT_EQ(text, english[AddedMessage::RecordingStopped] + files[2] + ": " + c.cause);
        ExpectWholeLines(files[2], 2); // .tut
        // The .med file may hold its header alone, while the .tut file must also have at least one
        // line of values.
        ExpectWholeLines(files[1], 1); // .med
    } else {
        EXPECT_TRUE(files.empty());
    }
    Item("FermaConsole")->trigger();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, MainFormLoggerTest,
    ::testing::Values(LoggerCase{"TinyTmpfs", 0, "tut", "No space left on device"},
                      // The first line written is the .med file's header.
                      LoggerCase{"ReadOnlyFolder", MS_RDONLY, "med", "Read-only file system"}),
    [](const ::testing::TestParamInfo<LoggerCase>& info) { return std::string(info.param.name); });

} // namespace
