/*
 * Runs the built ecusim executable as a child process and judges it from outside: by its first
 * output line, its answers on the serial line, its log file and its exit status. A serving program
 * prints "ready " and a path, which the tests open with RawLine to exchange frames. Closing the
 * child's standard input is the signal to finish, after which WaitExit collects the status.
 * Statuses checked here are 0 for a normal end, 1 for a log that cannot be opened and 2 for bad
 * arguments.
 */
#include "console/config/Appcfg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceLines.h"
#include "tests/tools/ecusim/RawLine.h"
#include "tools/ecusim/StreamLayout.h"

#include <Version.h>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace console;
using namespace ecusim;
using namespace platform;

namespace {

// The ecusim executable with a pipe on its standard input and output.
class Program {
public:
    // Forks with two pipes: the parent keeps the write end of the child's input and the read end
    // of its output. If a pipe cannot be made, no child is started and pid_ stays -1.
    explicit Program(std::vector<std::string> args) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        pid_ = ::fork();
        // The child must close its copy of in[1]: while it held a write end of its own input, it
        // would never see that input end. If execv fails, it exits with 127, a status no test
        // expects.
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            args.insert(args.begin(), ECUSIM_PATH);
            // The pointers lead into the strings of args, so args must not change once they are
            // collected; the program path is therefore inserted first.
            std::vector<char*> argv;
            for (auto& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(ECUSIM_PATH, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The parent has closed its copies of the child's ends, so a read here reports end of file
        // once the child is gone.
        stdin_ = in[1];
        stdout_ = out[0];
    }
    // A child that was not collected by WaitExit is killed and waited for, so a failed test leaves
    // no process behind.
    ~Program() {
        CloseInput();
        // Once the child has been collected, its process number may belong to another process and
        // must not be signalled.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0)
            ::close(stdout_);
    }

    // The first line it prints, waiting at most a few seconds.
    std::string FirstLine() {
        // Reads one byte at a time so that nothing after the newline is consumed. The 5000 ms
        // apply to the wait for each byte. On a time-out or end of file it returns what has come
        // so far, without a newline.
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos) {
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0 || ::read(stdout_, &c, 1) != 1)
                break;
            line += c;
        }
        return line;
    }
    // Ends the child's standard input. Setting the descriptor to -1 lets the destructor call this
    // again without closing an unrelated descriptor that got the same number.
    void CloseInput() {
        if (stdin_ >= 0) {
            ::close(stdin_);
            stdin_ = -1;
        }
    }
    // The exit status, or -1 when it is still running after the wait.
    int WaitExit(std::chrono::milliseconds wait) {
        // Asks every 10 ms without blocking, so a child that hangs fails the test instead of
        // stopping it.
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                // A child ended by a signal also gives -1, so -1 alone does not prove that it is
                // still running.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    bool exited_ = false;
};

TEST(EcusimProgram, ServesPresenceAndStreamUntilItsInputCloses) {
    Program ecusim({"console"});
    const std::string ready = ecusim.FirstLine();
    ASSERT_EQ(ready.rfind("ready /", 0), 0u) << ready;
    // Drops the six characters of "ready " and the newline: "ready /dev/pts/3\n" has 17
    // characters, and the 10 from index 6 are the path.
    const std::string path = ready.substr(6, ready.size() - 7);
    {
        RawLine line(path);
        ASSERT_TRUE(line.Ok());
        // The last character is the checksum: 0x3A + 0x3F = 0x79, which is 'y'.
        line.Write(":?y");
        // Asks for one byte more than the five expected, so a surplus byte would show up.
        EXPECT_EQ(line.Read(6), std::string(":OK!\xF5"));
        line.Write(":T0000000008v");
        // Exactly five bytes this time, because stream frames follow the answer at once and a
        // longer read would take the start of the first one.
        EXPECT_EQ(line.Read(5), std::string(":OK!\xF5"));
        // Two hex digits per byte; the reads below add 2 for the leading ':' and the checksum.
        const std::size_t digits = 2 * StreamLayout::BuiltIn().ByteSize();
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(GoodStreamFrame(line.Read(digits + 2), digits));
    }
    ecusim.CloseInput();
    EXPECT_EQ(ecusim.WaitExit(std::chrono::seconds(3)), 0);
}

TEST(EcusimProgram, DeviceFileGivesTheConsoleCodeAndTheFrameLayout) {
    TempFolder folder;
    // The eight characters between "CNS_" and "$01" are the console code expected in the answer to
    // :Q below.
    const std::string device = folder / "CNS_ABCDEFGH$01.DCN";
    {
        AppCfg document;
        const std::string table = "OGGETTI";
        document.AddTable(table);
        for (const char* field :
             {"CODICE_OGGETTO", "NOME_OGGETTO", "NOME_MAX", "NOME_MIN", "VALORE_OGGETTO",
              "TIPO_OGGETTO", "NUMERO_POSIZIONE", "NUMERO_GRUPPO", "TASTO_INCR"})
            document.AddField(table, field);
        // Code, name, type, position: the speed (16 bits) comes first in the frame.
        // Constants come in pairs, as the console reads them.
        const char* rows[][4] = {{"1", "T_MAX", "", ""},
                                 {"1", "T_MIN", "", ""},
                                 {"0", "Water temp.", "3", "2"},
                                 {"0", "Engine speed", "1", "1"},
                                 {" 0", "Not a quantity", "2", "3"}};
        unsigned record = 0;
        for (const auto& row : rows) {
            document.AddRecord(table);
            document.SetField(table, "CODICE_OGGETTO", row[0], record);
            document.SetField(table, "NOME_OGGETTO", row[1], record);
            document.SetField(table, "TIPO_OGGETTO", row[2], record);
            document.SetField(table, "NUMERO_POSIZIONE", row[3], record);
            document.SetField(table, "NUMERO_GRUPPO", "0", record);
            document.SetField(table, "TASTO_INCR", "0", record);
            ++record;
        }
        document.Save(device, "CONSOLE", false);
    }
    const std::string link = folder / "ecu";
    Program ecusim({"console", "--device", device, "--link", link});
    ASSERT_EQ(ecusim.FirstLine().rfind("ready /", 0), 0u);
    RawLine line(link);
    ASSERT_TRUE(line.Ok());
    line.Write(Framed(":Q0000000008"));
    EXPECT_EQ(line.Read(14), Framed(":OK!ABCDEFGH"));
    line.Write(Framed(":T0000000008"));
    EXPECT_EQ(line.Read(5), std::string(":OK!\xF5"));
    // Six digits are four for the 16-bit speed and two for the water temperature. The " 0" row
    // adds none, so its code with the leading space does not count as a quantity.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(GoodStreamFrame(line.Read(8), 6));
}

TEST(EcusimProgram, BothModesLogTheLineToAFile) {
    TempFolder folder;
    struct Mode {
        std::vector<std::string> args;
        // Each written, then its answer read.
        std::vector<std::pair<std::string, std::string>> exchanges;
    };
    // The zero byte is built with a count, since a std::string made from the literal "\0" would be
    // empty.
    const Mode modes[] = {
        {{"console"}, {{":?y", Framed(":OK!")}}},
        {{"flash", "--flash-out", folder / "flash.bin"},
         {{std::string(1, '\0'), std::string(1, '\0')}, {"\x55", "\xAA"}}},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.args[0]);
        const std::string log = folder / (mode.args[0] + ".log");
        auto args = mode.args;
        args.insert(args.end(), {"--log", log});
        Program ecusim(args);
        const std::string ready = ecusim.FirstLine();
        ASSERT_EQ(ready.rfind("ready /", 0), 0u) << ready;
        // Collects both directions over all exchanges, because the log is compared as a whole and
        // not per exchange.
        std::string allSent, allAnswers;
        {
            RawLine line(ready.substr(6, ready.size() - 7));
            ASSERT_TRUE(line.Ok());
            for (const auto& [sent, answer] : mode.exchanges) {
                line.Write(sent);
                EXPECT_EQ(line.Read(answer.size()), answer);
                allSent += sent;
                allAnswers += answer;
            }
        }
        ecusim.CloseInput();
        EXPECT_EQ(ecusim.WaitExit(std::chrono::seconds(3)), 0);
        std::vector<std::string> malformed;
        std::string received, sent;
        // The log is written from the simulator's side, so '<' holds what the test sent and '>'
        // what the test read.
        for (const LoggedBytes& l : EcusimLogJoined(log, malformed))
            (l.direction == '<' ? received : sent) += l.bytes;
        // The streamed message is evaluated only on failure, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(malformed.empty()) << malformed.front();
        EXPECT_EQ(received, allSent);
        EXPECT_EQ(sent, allAnswers);
    }
    // A log that cannot be opened: nothing is served.
    Program refused({"console", "--log", folder / "missing/console.log"});
    // The folder "missing" does not exist. Input is still open here, so the exit comes from the
    // failed log and not from the end of input.
    EXPECT_EQ(refused.WaitExit(std::chrono::seconds(3)), 1);
}

TEST(EcusimProgram, RefusesUnknownOptionsAndBadValues) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"console", "--frobnicate"},
                                               {"console", "--password", "1a2b3c4d"},
                                               {"console", "--codes", "SHORT,CNS00001,VER00001"},
                                               {"console", "--stall-after", "x"},
                                               {"console", "--stall-after=x"},
                                               {"console", "--", "--lower-case"},
                                               {"flash", "--flash-out=f.bin", "--stall"},
                                               {"flush"}}) {
        Program ecusim(args);
        // The child's input stays open, so it has to exit by itself. Status 2 covers wrong
        // options, bad values and an unknown mode such as "flush".
        EXPECT_EQ(ecusim.WaitExit(std::chrono::seconds(3)), 2) << args.back();
    }
}

TEST(EcusimProgram, HelpAndVersion) {
    const std::pair<std::vector<std::string>, std::string> table[] = {
        {{"--version"}, std::string("ecusim ") + kProgramVersion + "\n"},
        {{"--help"}, "Usage: ecusim MODE [options]\n"},
        {{"console", "--frobnicate", "-h"}, "Usage: ecusim console [options]\n"},
        {{"flash", "--help"}, "Usage: ecusim flash --flash-out FILE [options]\n"},
    };
    for (const auto& [args, first] : table) {
        Program ecusim(args);
        // The expected text includes the newline, so a line cut short by a time-out fails too.
        EXPECT_EQ(ecusim.FirstLine(), first) << args[0];
        EXPECT_EQ(ecusim.WaitExit(std::chrono::seconds(3)), 0) << args[0];
    }
}

} // namespace
