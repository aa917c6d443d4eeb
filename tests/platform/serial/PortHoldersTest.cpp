#include "platform/serial/PortHolders.h"
#include "platform/serial/SerialPort.h"
#include "tests/support/ChildProcess.h"
#include "tools/ecusim/PtyPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace ecusim;
using namespace platform;

namespace {

constexpr const char* kProbeName = "port_open_probe";

struct HolderCase {
    const char* what;
    // Probe modes, each a process of its own holding the device, started in turn.
    std::vector<std::string> holds;
    // This process holds it too, with a port of its own.
    bool ownPort = false;
    // The search runs as another user than the holders (as root: nobody).
    bool asAnotherUser = false;
    // The holders, by their place in `holds`, that must be named.
    std::vector<std::size_t> named;
};

void PrintTo(const HolderCase& c, std::ostream* os) {
    *os << c.what;
}

const HolderCase kHolderCases[] = {
    {"nobodyHoldsIt", {}, false, false, {}},
    {"onlyThisProcess", {}, true, false, {}},
    {"serialPortOfAnotherProcess", {"hold"}, false, false, {0}},
    {"plainOpenInExclusiveModeWithoutLock", {"hold-exclusive"}, false, false, {0}},
    {"twoPlainOpens", {"hold-plain", "hold-plain"}, false, false, {0, 1}},
    {"anotherProcessBesideThisOne", {"hold-plain"}, true, false, {0}},
    // Another user's descriptors cannot be looked at: its lock names it all the same.
    {"lockOfAnotherUser", {"hold"}, false, true, {0}},
    {"plainOpenOfAnotherUser", {"hold-plain"}, false, true, {}},
};

class PortHoldersFound : public ::testing::TestWithParam<HolderCase> {};

TEST_P(PortHoldersFound, AreTheOtherProcessesThatHoldTheDevice) {
    const HolderCase& c = GetParam();
    if (c.asAnotherUser && !RunningAsRoot())
        GTEST_SKIP() << "holders and search as two users need root";
    if (const std::string reason = NobodyCannotRead({PORT_OPEN_PROBE});
        c.asAnotherUser && !reason.empty())
        GTEST_SKIP() << reason;
    PtyPair pty;
    const std::string device = pty.SlavePath();
    std::vector<std::unique_ptr<ChildProcess>> holders;
    for (const std::string& mode : c.holds) {
        holders.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{PORT_OPEN_PROBE, mode, device}));
        ASSERT_EQ(holders.back()->Line(), "held") << mode;
    }
    SerialPort own;
    if (c.ownPort) {
        ASSERT_TRUE(own.Open(device));
    }

    std::vector<PortHolder> expected;
    for (const std::size_t i : c.named)
        expected.push_back({kProbeName, holders[i]->Pid()});
    std::sort(expected.begin(), expected.end(),
              [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    if (!c.asAnotherUser) {
        EXPECT_EQ(PortHolders::Of(device), expected);
        return;
    }
    ChildProcess search(AsNobody({PORT_OPEN_PROBE, "holders", device}));
    EXPECT_EQ(search.Line(), expected.empty() ? "none" : PortHolderList(expected));
    EXPECT_EQ(search.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, PortHoldersFound, ::testing::ValuesIn(kHolderCases),
                         [](const auto& info) { return std::string(info.param.what); });

// The error of a busy port carries its holders, and its line names each of them.
TEST(PortHolders, ABusyPortsLineNamesEveryHolder) {
    PtyPair pty;
    const std::string device = pty.SlavePath();
    ChildProcess plain({PORT_OPEN_PROBE, "hold-plain", device});
    ASSERT_EQ(plain.Line(), "held");
    ChildProcess exclusive({PORT_OPEN_PROBE, "hold-exclusive", device});
    ASSERT_EQ(exclusive.Line(), "held");

    SerialPort port;
    ASSERT_FALSE(port.Open(device));
    ASSERT_EQ(port.OpenError().cause, PortOpenCause::Busy);
    std::vector<PortHolder> expected = {{kProbeName, plain.Pid()}, {kProbeName, exclusive.Pid()}};
    if (expected[1].pid < expected[0].pid)
        std::swap(expected[0], expected[1]);
    EXPECT_EQ(port.OpenError().holders, expected);
    EXPECT_EQ(PortOpenDetail(port.OpenError()),
              device + ": " + std::string(PortOpenCauseText(PortOpenCause::Busy)) +
                  " It is in use by port_open_probe (pid " + std::to_string(expected[0].pid) +
                  "), port_open_probe (pid " + std::to_string(expected[1].pid) + ").");

    // Once they let go, nothing is left to name and the port opens.
    exclusive.Wait();
    plain.Wait();
    EXPECT_TRUE(PortHolders::Of(device).empty());
    EXPECT_TRUE(port.Open(device));
    EXPECT_TRUE(port.OpenError().holders.empty());
}

} // namespace
