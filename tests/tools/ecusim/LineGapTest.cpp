// ecusim's pseudo-terminal between two users of the line: the programs close their port between
// phases and commands, and ecusim must serve the next opener as if nothing happened, without
// holding the line itself and without burning the processor while nobody has it open.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/ecusim/RawLine.h"
#include "tools/ecusim/StreamLayout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace ecusim;

namespace {

// User and system time of a process so far.
std::chrono::milliseconds CpuTime(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which may hold blanks, in brackets.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

// How many descriptors `pid` has open on the device at `path`.
int DescriptorsOn(pid_t pid, const std::string& path) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = ::opendir(folder.c_str());
    if (!fds)
        return -1;
    int count = 0;
    while (const dirent* fd = ::readdir(fds)) {
        char target[512];
        const ssize_t n = ::readlinkat(::dirfd(fds), fd->d_name, target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path)
            ++count;
    }
    ::closedir(fds);
    return count;
}

struct GapCase {
    const char* what;
    std::vector<std::string> args;
    // Written and answered before the gap, then after it: the second needs the first's state.
    std::pair<std::string, std::string> before, after;
};

void PrintTo(const GapCase& c, std::ostream* os) {
    *os << c.what;
}

class LineGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(LineGap, TheNextOpenerIsServedInRawModeAndTheGapCostsNoProcessor) {
    const GapCase& c = GetParam();
    TempFolder folder;
    std::vector<std::string> argv = {ECUSIM_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    if (c.args[0] == "flash")
        argv.insert(argv.end(), {"--flash-out", folder / "flash.bin"});
    ChildProcess ecusim(argv);
    const std::string ready = ecusim.Line();
    ASSERT_EQ(ready.rfind("ready /", 0), 0u) << ready;
    const std::string path = ready.substr(6);
    // Only its master: whoever has the slave open is a user of the line.
    EXPECT_EQ(DescriptorsOn(ecusim.Pid(), path), 0);

    for (const auto& [sent, answer] : {c.before, c.after}) {
        SCOPED_TRACE(sent == c.before.first ? "before the gap" : "after the gap");
        {
            // The slave's settings as the opener finds them, before it sets any.
            SerialPort port;
            ASSERT_TRUE(port.Open(path));
            PortState found;
            ASSERT_TRUE(port.GetState(found));
            EXPECT_TRUE(found.raw);
        }
        {
            RawLine line(path);
            ASSERT_TRUE(line.Ok());
            line.Write(sent);
            EXPECT_EQ(line.Read(answer.size() + 1), answer);
        }
        // Nobody has the line open: a loop that spun on the hang-up would use the whole second.
        const auto cpuBefore = CpuTime(ecusim.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_LT(CpuTime(ecusim.Pid()) - cpuBefore, std::chrono::milliseconds(200));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LineGap,
    ::testing::Values(
        GapCase{"console",
                {"console", "--codes", "CAL00001,CNS00042,VER00001"},
                {":?y", Framed(":OK!")},
                {":Q0000000008s", Framed(":OK!CNS00042")}},
        // The bit-rate matching goes on where the last opener left it.
        GapCase{"flash", {"flash"}, {std::string(1, '\0'), std::string(1, '\0')}, {"\x55", "\xAA"}},
        GapCase{"pacedFlash",
                {"flash", "--baud-pace"},
                {std::string(1, '\0'), std::string(1, '\0')},
                {"\x55", "\xAA"}}),
    [](const auto& info) { return std::string(info.param.what); });

// What a program writes right after its open reaches the stand-in, opening after opening.
TEST(LineGap, ManyShortUsersEachGetTheirAnswer) {
    ChildProcess ecusim({ECUSIM_PATH, "console"});
    const std::string ready = ecusim.Line();
    ASSERT_EQ(ready.rfind("ready /", 0), 0u) << ready;
    const std::string path = ready.substr(6);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        RawLine line(path);
        ASSERT_TRUE(line.Ok());
        line.Write(":?y");
        ASSERT_EQ(line.Read(6), Framed(":OK!"));
    }
}

// A stream left running goes on for whoever opens next, but what it would have sent while
// nobody listened is not kept for the next opener, as on a cable.
TEST(LineGap, AStreamLeftRunningDoesNotPileUpWhileNobodyListens) {
    ChildProcess ecusim({ECUSIM_PATH, "console", "--frame-interval", "5"});
    const std::string ready = ecusim.Line();
    ASSERT_EQ(ready.rfind("ready /", 0), 0u) << ready;
    const std::string path = ready.substr(6);
    const std::size_t frame = 2 * StreamLayout::BuiltIn().ByteSize() + 2;
    {
        RawLine line(path);
        ASSERT_TRUE(line.Ok());
        line.Write(":T0000000008v");
        ASSERT_EQ(line.Read(5), Framed(":OK!"));
        ASSERT_TRUE(GoodStreamFrame(line.Read(frame), frame - 2));
    }
    // 200 frames' time.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    SerialPort port;
    ASSERT_TRUE(port.Open(path));
    ASSERT_TRUE(port.SetTimeouts({.readInterval = 2, .readConstant = 3}));
    std::string waiting(64 * frame, '\0');
    std::size_t done = 0;
    ASSERT_TRUE(port.Read(waiting.data(), waiting.size(), done));
    EXPECT_LT(done, 4 * frame);
    // And the stream is there for it.
    ASSERT_TRUE(port.SetTimeouts({.readInterval = 200, .readConstant = 500}));
    std::string more(4 * frame, '\0');
    ASSERT_TRUE(port.Read(more.data(), more.size(), done));
    EXPECT_EQ(done, more.size());
}

} // namespace
