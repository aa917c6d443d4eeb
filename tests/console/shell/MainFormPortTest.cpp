#include "tests/console/shell/MainFormRig.h"

#include "console/messages/AddedMessages.h"
#include "platform/serial/SerialPort.h"
#include "tests/support/ChildProcess.h"
#include "tools/ecusim/PtyPair.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

using namespace console;
using namespace ecusim;
using namespace platform;

namespace {

using Icon = Dialogs::Icon;

// The pseudo-terminal that the unprivileged run of this program is given.
constexpr const char* kDeviceVariable = "DRAVINA_TEST_PORT_DEVICE";

class MainFormPortTest : public MainFormRig {
protected:
    // The window on a port that does not open: the start and both workshop commands each show
    // message 38 with the device and the cause on the line below, and nothing else happens.
    void ExpectPortBoxes(const std::string& portName, const std::string& named, int cause) {
        WriteSettingsFile(device, start / "English.dvl", portName);
        Open();
        ASSERT_NE(form->Session().ConsolePacket(), nullptr);
        const std::string expected = english[38] + "\n" + named + ": " + english[cause];
        for (const char* command : {"AvviaConsole", "Diagnostica", "FineLinea"}) {
            SCOPED_TRACE(command);
            dialogs.asked.clear();
            Item(command)->trigger();
            ASSERT_EQ(dialogs.asked.size(), 1u);
            EXPECT_EQ(dialogs.asked[0].text, expected);
            EXPECT_EQ(dialogs.asked[0].caption, english[109]);
            EXPECT_EQ(dialogs.asked[0].icon, Icon::Error);
        }
        EXPECT_FALSE(Running());
        EXPECT_EQ(form->Session().CalibrationFile(), "");
    }
};

struct PortRow {
    const char* what;
    // Makes the row's device; the port name to use and the device the line must name.
    std::function<std::pair<std::string, std::string>(PtyPair&)> setUp;
    int cause;
};

TEST_F(MainFormPortTest, APortThatDoesNotOpenNamesTheDeviceAndTheCause) {
    using namespace AddedMessage;
    int plainHolder = -1;
    std::unique_ptr<SerialPort> portHolder;
    const auto pty = [](PtyPair& p) { return std::pair(p.SlavePath(), p.SlavePath()); };
    const auto in = [this](const std::string& name) {
        return [this, name](PtyPair&) { return std::pair(start / name, start / name); };
    };
    const PortRow rows[] = {
        {"held by a plain open in exclusive mode, without lock",
         [&](PtyPair& p) {
             plainHolder = ::open(p.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
             EXPECT_EQ(::ioctl(plainHolder, TIOCEXCL), 0);
             return pty(p);
         },
         PortBusy},
        {"held by another SerialPort",
         [&](PtyPair& p) {
             portHolder = std::make_unique<SerialPort>();
             EXPECT_TRUE(portHolder->Open(p.SlavePath()));
             return pty(p);
         },
         PortBusy},
        {"missing path", in("ttyUSB9"), PortMissing},
        {"regular file", in(kDemoDevice), PortNotSerial},
        {"folder", in("DatiCons"), PortNotSerial},
        {"/dev/null",
         [](PtyPair&) { return std::pair(std::string("/dev/null"), std::string("/dev/null")); },
         PortNotSerial},
        {"unknown name",
         [](PtyPair&) { return std::pair(std::string("LPT1"), std::string("LPT1")); },
         PortUnknownName},
    };
    std::filesystem::create_directory(start / "DatiCons");
    for (const PortRow& row : rows) {
        SCOPED_TRACE(row.what);
        PtyPair line;
        const auto [name, device] = row.setUp(line);
        ExpectPortBoxes(name, device, row.cause);
        form.reset();
        if (plainHolder >= 0) {
            ::ioctl(plainHolder, TIOCNXCL);
            ::close(plainHolder);
            plainHolder = -1;
        }
        portHolder.reset();
    }
}

// Root opens a device whatever its mode, so the permission row runs this program once more as
// an unprivileged user, on a pseudo-terminal that nobody may open.
TEST_F(MainFormPortTest, ADeviceWithoutPermissionAsksToJoinTheDialoutGroup) {
    PtyPair line;
    ASSERT_EQ(::chmod(line.SlavePath().c_str(), 0), 0);
    if (!RunningAsRoot()) {
        ExpectPortBoxes(line.SlavePath(), line.SlavePath(), AddedMessage::PortNoPermission);
        return;
    }
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    if (const std::string reason =
            NobodyCannotRead({self, std::string(DRAVINA_DATA_DIR) + "/English.dvl"});
        !reason.empty())
        GTEST_SKIP() << "cannot run as an unprivileged user: " << reason;
    ::setenv(kDeviceVariable, line.SlavePath().c_str(), 1);
    ChildProcess run(AsNobody({self, "--gtest_also_run_disabled_tests",
                               "--gtest_filter=MainFormPortTest.DISABLED_UnprivilegedRun"}));
    ::unsetenv(kDeviceVariable);
    const std::string output = run.Rest();
    EXPECT_EQ(run.Wait(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

// Run only by the test above, as an unprivileged user.
TEST_F(MainFormPortTest, DISABLED_UnprivilegedRun) {
    const char* device = std::getenv(kDeviceVariable);
    ASSERT_NE(device, nullptr) << "started without a device";
    ASSERT_NE(::geteuid(), 0u);
    ExpectPortBoxes(device, device, AddedMessage::PortNoPermission);
}

} // namespace
