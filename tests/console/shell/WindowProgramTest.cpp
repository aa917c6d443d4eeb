// dravina hands a window start and the service sheet to the window program: the same process
// with the same arguments, found beside it or in ../libexec/dravina/, never on PATH.

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An installed tree in a temporary folder: bin/dravina, a copy of the built program (its
// folder is what it searches from), and the folders a window program may be put in.
class WindowProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(bin);
        fs::copy_file(DRAVINA_PATH, program);
        fs::create_directories(onPath);
        // A window program on PATH must never be the one run.
        Stand(onPath + "/dravina-window", 0);
    }

    // A window program that prints its parent's process, its own arguments, and ends with
    // `status`; a process of its own would have dravina as parent, not this test.
    void Stand(const std::string& path, int status) {
        fs::create_directories(fs::path(path).parent_path());
        WriteWholeFile(path, "#!/bin/sh\necho \"$PPID\" \"$0\" \"$@\"\nexit " +
                                 std::to_string(status) + "\n");
        fs::permissions(path, fs::perms::owner_all);
    }

    ProgramRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), program);
        return RunProgram(args, {folder.Path(),
                                 {"WAYLAND_DISPLAY"},
                                 {{"DISPLAY", ":97"}, {"PATH", onPath + ":/usr/bin:/bin"}}});
    }

    TempFolder folder;
    const std::string bin = folder / "usr/bin";
    const std::string program = bin + "/dravina";
    const std::string installed = folder / "usr/libexec/dravina/dravina-window";
    const std::string onPath = folder / "path";
};

TEST_F(WindowProgramTest, WindowStartsAndTheServiceSheetBecomeTheWindowProgram) {
    Stand(installed, 7);
    const std::string parent = std::to_string(::getpid());
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--start-folder", "somewhere", "--port", "COM1=/dev/null"},
        {"view", "run.tut"},
        {"report", "--engine", "E1", "--pdf", "sheet.pdf"},
    };
    for (const auto& args : cases) {
        const ProgramRun r = Run(args);
        std::string expected = parent + " " + installed;
        for (const std::string& arg : args)
            expected += " " + arg;
        EXPECT_EQ(r.out, expected + "\n") << r.err;
        EXPECT_EQ(r.status, 7) << expected;
        EXPECT_EQ(r.err, "");
    }

    // In a build tree the window program is beside the command program.
    Stand(bin + "/dravina-window", 5);
    const ProgramRun beside = Run({});
    EXPECT_EQ(beside.out, parent + " " + bin + "/dravina-window\n");
    EXPECT_EQ(beside.status, 5);
}

TEST_F(WindowProgramTest, CommandsHelpAndUsageErrorsStayInTheCommandProgram) {
    Stand(installed, 7);
    const ProgramRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("dravina ", 0), 0u) << version.out;
    const ProgramRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: dravina"), std::string::npos) << help.out;
    const ProgramRun wrong = Run({"--no-such-option"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err,
              "dravina: unknown argument \"--no-such-option\"\nTry 'dravina --help' for more "
              "information.\n");
    // A recording's CSV needs no window: a missing recording is the command's own error.
    const ProgramRun csv = Run({"view", "missing.tut", "--csv", "out.csv"});
    EXPECT_EQ(csv.out, "");
    EXPECT_NE(csv.status, 7);
    EXPECT_NE(csv.err.find("missing.tut"), std::string::npos) << csv.err;
}

TEST_F(WindowProgramTest, AWindowProgramThatCannotRunIsAnErrorNamingItsPath) {
    const ProgramRun missing = Run({});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "dravina: cannot run the window program " + installed +
                               ": No such file or directory\n");

    Stand(installed, 7);
    fs::permissions(installed, fs::perms::owner_read | fs::perms::owner_write);
    const ProgramRun unrunnable = Run({"report", "--engine", "E1", "--pdf", "sheet.pdf"});
    EXPECT_EQ(unrunnable.status, 2);
    EXPECT_EQ(unrunnable.out, "");
    // Root too: a file without an execute bit is run by no one.
    EXPECT_EQ(unrunnable.err,
              "dravina: cannot run the window program " + installed + ": Permission denied\n");
}

} // namespace
