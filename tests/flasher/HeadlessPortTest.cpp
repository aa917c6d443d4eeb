#include "platform/serial/SerialPort.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/PtyPair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace ecusim;
using namespace platform;

namespace {

// A valid program, so that the download gets as far as the port.
constexpr const char* kProgram = "S1130100000102030405060708090A0B0C0D0E0F73\n";

// Who holds the device, for fessolt to name.
enum class Holder { None, Process, ThisTest };

struct PortCase {
    const char* what;
    // Makes the device the row is about and holds it where the row says; its path.
    std::function<std::string(const PtyPair&, const TempFolder&, std::unique_ptr<SerialPort>&,
                              std::unique_ptr<ChildProcess>&)>
        setUp;
    std::string cause;
    // fessolt must run as an unprivileged user.
    bool unprivileged = false;
    Holder holder = Holder::None;
    // The holding process's name, for Holder::Process.
    std::string holderName = {};
};

std::string OwnName() {
    const std::string comm = ReadWholeFile("/proc/self/comm");
    return comm.substr(0, comm.find('\n'));
}

// A download that holds the port while it waits for a boot mode that never answers the sync.
std::string HoldByAWaitingDownload(const PtyPair& pty, const TempFolder& folder,
                                   std::unique_ptr<ChildProcess>& holder) {
    const std::string user = folder / "holder";
    std::filesystem::create_directory(user);
    holder = std::make_unique<ChildProcess>(std::vector<std::string>{
        "env", "XDG_DATA_HOME=" + user, "XDG_CONFIG_HOME=" + user, FESSOLT_PATH, "--download",
        folder / "p.kpg", "--port", "COM1=" + pty.SlavePath()});
    // Its first phase line comes once the port is open.
    for (std::string line = holder->Line(); line.rfind("Attuale baudrate", 0) != 0;
         line = holder->Line())
        if (line.empty()) {
            ADD_FAILURE() << "the holding download ended";
            break;
        }
    return pty.SlavePath();
}

// GoogleTest finds this through the argument's namespace and prints the row's name in place of the
// raw bytes of the struct.
void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.what;
}

// These two strings must stay above kCases: objects in one source file are initialised in order,
// and the table copies them.
const std::string kBusy = "The device is already in use, by another program or by a console run.";
const std::string kNotSerial = "This is not a serial device.";

const PortCase kCases[] = {
    {"heldByAPlainOpenInExclusiveModeWithoutLock",
     [](const PtyPair& pty, const TempFolder&, std::unique_ptr<SerialPort>&,
        std::unique_ptr<ChildProcess>& holder) {
         holder = std::make_unique<ChildProcess>(
             std::vector<std::string>{PORT_OPEN_PROBE, "hold-exclusive", pty.SlavePath()});
         // Waiting for this line makes sure the child has the device before fessolt tries it;
         // without it the two opens would race.
         EXPECT_EQ(holder->Line(), "held");
         return pty.SlavePath();
     },
     kBusy, false, Holder::Process, "port_open_probe"},
    {"heldByAnotherSerialPort",
     [](const PtyPair& pty, const TempFolder&, std::unique_ptr<SerialPort>& port,
        std::unique_ptr<ChildProcess>&) {
         // Stored in the caller's pointer because a local port would close on return and leave the
         // device free.
         port = std::make_unique<SerialPort>();
         EXPECT_TRUE(port->Open(pty.SlavePath()));
         return pty.SlavePath();
     },
     kBusy, false, Holder::ThisTest},
    {"heldByADownloadWaitingForTheSync",
     [](const PtyPair& pty, const TempFolder& folder, std::unique_ptr<SerialPort>&,
        std::unique_ptr<ChildProcess>& holder) {
         return HoldByAWaitingDownload(pty, folder, holder);
     },
     kBusy, false, Holder::Process, "fessolt"},
    // Another user's descriptors cannot be looked at; its lock on the device can.
    {"heldByASerialPortOfAnotherUser",
     [](const PtyPair& pty, const TempFolder&, std::unique_ptr<SerialPort>&,
        std::unique_ptr<ChildProcess>& holder) {
         EXPECT_EQ(::chmod(pty.SlavePath().c_str(), 0666), 0);
         holder = std::make_unique<ChildProcess>(
             std::vector<std::string>{PORT_OPEN_PROBE, "hold", pty.SlavePath()});
         EXPECT_EQ(holder->Line(), "held");
         return pty.SlavePath();
     },
     kBusy, true, Holder::Process, "port_open_probe"},
    {"missingPath",
     [](const PtyPair&, const TempFolder& folder, std::unique_ptr<SerialPort>&,
        std::unique_ptr<ChildProcess>&) { return folder / "ttyUSB9"; },
     "There is no such device; check that the adapter is plugged in."},
    {"regularFile",
     [](const PtyPair&, const TempFolder& folder, std::unique_ptr<SerialPort>&,
        std::unique_ptr<ChildProcess>&) { return folder / "p.kpg"; },
     kNotSerial},
    {"folder",
     [](const PtyPair&, const TempFolder& folder, std::unique_ptr<SerialPort>&,
        std::unique_ptr<ChildProcess>&) { return folder.Path(); },
     kNotSerial},
    {"devNull",
     [](const PtyPair&, const TempFolder&, std::unique_ptr<SerialPort>&,
        std::unique_ptr<ChildProcess>&) { return std::string("/dev/null"); },
     kNotSerial},
    {"ptyWithMode000",
     [](const PtyPair& pty, const TempFolder&, std::unique_ptr<SerialPort>&,
        std::unique_ptr<ChildProcess>&) {
         EXPECT_EQ(::chmod(pty.SlavePath().c_str(), 0), 0);
         return pty.SlavePath();
     },
     "Permission denied; add your user to the dialout group, then log in again.", true},
};

class HeadlessPortFailure : public ::testing::TestWithParam<PortCase> {};

TEST_P(HeadlessPortFailure, NamesTheDeviceAndTheCauseOnStandardError) {
    const PortCase& c = GetParam();
    if (c.unprivileged && c.holder == Holder::Process && !RunningAsRoot())
        GTEST_SKIP() << "a holder of another user takes root to run fessolt as nobody";
    PtyPair pty;
    TempFolder folder;
    // Readable by the unprivileged user too.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms(0755));
    WriteWholeFile(folder / "p.kpg", kProgram);
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<ChildProcess> holder;
    const std::string device = c.setUp(pty, folder, port, holder);
    ASSERT_FALSE(HasFailure());

    const std::string err = folder / "fessolt.err";
    // The production record of the failed download goes where either user may write.
    const std::string user = folder / "user";
    std::filesystem::create_directory(user);
    std::filesystem::permissions(user, std::filesystem::perms(0777));
    // Root opens any device whatever its mode; an unprivileged user already meets the check.
    const bool asNobody = c.unprivileged && RunningAsRoot();
    std::string program = FESSOLT_PATH;
    if (asNobody && !NobodyCannotRead({program}).empty()) {
        // A checkout in a folder closed to others: nobody runs a copy from the test's folder.
        std::filesystem::copy_file(program, folder / "fessolt");
        program = folder / "fessolt";
    }
    std::string command = "env XDG_DATA_HOME=" + user + " XDG_CONFIG_HOME=" + user + " " + program +
                          " --download " + folder / "p.kpg" + " --port COM1=" + device +
                          " >/dev/null 2>" + err;
    if (asNobody)
        command = "setpriv --reuid=nobody --regid=nogroup --clear-groups -- " + command;
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::string held;
    if (c.holder == Holder::Process)
        held = " It is in use by " + c.holderName + " (pid " + std::to_string(holder->Pid()) + ").";
    if (c.holder == Holder::ThisTest)
        held = " It is in use by " + OwnName() + " (pid " + std::to_string(::getpid()) + ").";
    // A port that did not open left the flash as it was, and says so.
    EXPECT_EQ(ReadWholeFile(err), "COM Port opening Error. Retry.\n" + device + ": " + c.cause +
                                      held +
                                      "\nThe ECU's flash is untouched: the ECU keeps the program "
                                      "it had.\n");
    // A holding download would go on trying the sync for seconds.
    if (holder)
        holder->Signal(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Devices, HeadlessPortFailure, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
