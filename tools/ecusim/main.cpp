#include "console/live/ConsoleDevice.h"
#include "platform/cli/CommandLine.h"
#include "tools/ecusim/ConsoleOptions.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"
#include "tools/ecusim/FlashOptions.h"
#include "tools/ecusim/FlashSim.h"

#include <Version.h>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ecusim;

namespace {

// A type a signal handler may write; volatile makes the loop in Serve read it afresh.
volatile std::sig_atomic_t stopSignal = 0;

void OnSignal(int) {
    stopSignal = 1;
}

const char kHelp[] = R"(Usage: ecusim MODE [options]
  or:  ecusim MODE --help
  or:  ecusim --help | --version

A stand-in ECU on a pseudo-terminal, for tests and demonstrations.

Modes:
  console   the console protocol: presence check, identification codes, block read and
            write with the password, and the live data stream
  flash     the flash programmer's boot mode and boot kernel: bit-rate matching, kernel
            transfer with echo, sector erase and block programming into a flash image file

An option's value may follow it or '=' (--device FILE, --device=FILE); "--" ends the options.
)";

// Until a signal or the end of standard input.
void Serve() {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);
    // A write to a closed pipe then returns an error instead of ending the process before the link
    // is removed.
    std::signal(SIGPIPE, SIG_IGN);
    char buffer[256];
    while (!stopSignal) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // The timeout limits the delay to 200 ms when a signal arrives just before the poll or is
        // handled on another thread, where it would not interrupt this call.
        const int ready = ::poll(&p, 1, 200);
        if (ready > 0) {
            // Input is read and dropped; zero means the other end closed it, which lets a parent
            // process end the simulator by closing the pipe.
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return;
        }
    }
}

int RunConsole(const std::vector<std::string>& args) {
    if (ConsoleOptions::AsksForHelp(args)) {
        std::cout << ConsoleOptions::Help();
        return 0;
    }
    ConsoleOptions options;
    StreamLayout layout = StreamLayout::BuiltIn();
    try {
        options = ConsoleOptions::Parse(args);
    } catch (const std::exception& error) {
        std::cerr << "ecusim console: " << error.what() << "\n"
                  << platform::TryHelp("ecusim console");
        return 2;
    }
    try {
        if (!options.devicePath.empty()) {
            layout = DeviceStreamLayout::Read(options.devicePath);
            if (!options.codesGiven) {
                const std::string code = console::ConsoleDevice::CodeOfFileName(options.devicePath);
                if (code.empty())
                    throw std::invalid_argument("no console code in the name of " +
                                                options.devicePath + "; give --codes");
                options.consoleCode = code;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "ecusim console: " << error.what() << "\n";
        return 2;
    }
    ConsoleSim sim(options, layout);
    try {
        sim.Start();
    } catch (const std::exception& error) {
        std::cerr << "ecusim console: " << error.what() << "\n";
        return 1;
    }
    if (!options.linkPath.empty()) {
        struct stat old {};
        if (::lstat(options.linkPath.c_str(), &old) == 0 && S_ISLNK(old.st_mode))
            ::unlink(options.linkPath.c_str());
        if (::symlink(sim.SlavePath().c_str(), options.linkPath.c_str()) != 0) {
            std::cerr << "ecusim console: cannot link " << options.linkPath << "\n";
            return 1;
        }
    }
    std::cout << "ready " << sim.SlavePath() << std::endl;
    Serve();
    sim.Stop();
    if (!options.linkPath.empty())
        ::unlink(options.linkPath.c_str());
    return 0;
}

// Replaces an existing symbolic link but no other kind of file; false when the new link cannot be
// made.
bool Link(const std::string& linkPath, const std::string& target) {
    struct stat old {};
    if (::lstat(linkPath.c_str(), &old) == 0 && S_ISLNK(old.st_mode))
        ::unlink(linkPath.c_str());
    return ::symlink(target.c_str(), linkPath.c_str()) == 0;
}

int RunFlash(const std::vector<std::string>& args) {
    if (FlashOptions::AsksForHelp(args)) {
        std::cout << FlashOptions::Help();
        return 0;
    }
    FlashOptions options;
    std::unique_ptr<FlashSim> served;
    try {
        options = FlashOptions::Parse(args);
    } catch (const std::exception& error) {
        std::cerr << "ecusim flash: " << error.what() << "\n" << platform::TryHelp("ecusim flash");
        return 2;
    }
    try {
        // Reads the --kernel file: one it cannot take is refused before anything is served.
        served = std::make_unique<FlashSim>(options);
    } catch (const std::exception& error) {
        std::cerr << "ecusim flash: " << error.what() << "\n";
        return 2;
    }
    FlashSim& sim = *served;
    try {
        sim.Start();
    } catch (const std::exception& error) {
        std::cerr << "ecusim flash: " << error.what() << "\n";
        return 1;
    }
    if (!options.linkPath.empty() && !Link(options.linkPath, sim.SlavePath())) {
        std::cerr << "ecusim flash: cannot link " << options.linkPath << "\n";
        return 1;
    }
    std::cout << "ready " << sim.SlavePath() << std::endl;
    Serve();
    sim.Stop();
    if (!options.linkPath.empty())
        ::unlink(options.linkPath.c_str());
    if (!sim.Ecu().Problem().empty())
        std::cerr << "ecusim flash: " << sim.Ecu().Problem() << "\n";
    if (!sim.Ecu().Save()) {
        std::cerr << "ecusim flash: cannot write " << options.flashOut << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kHelp;
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        std::cout << "ecusim " << kProgramVersion << "\n";
        return 0;
    }
    if (args[0] == "console")
        return RunConsole({args.begin() + 1, args.end()});
    if (args[0] == "flash")
        return RunFlash({args.begin() + 1, args.end()});
    std::cerr << "ecusim: unknown mode " << args[0] << "\n" << platform::TryHelp("ecusim");
    return 2;
}
