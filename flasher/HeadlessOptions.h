#pragma once

#include "flasher/kernels/Kernels.h"
#include "platform/EcuNumbers.h"

#include <string>
#include <vector>

namespace flasher {

// The command line of fessolt: a download or a check without a window, or the window.
struct HeadlessOptions {
    bool help = false;
    bool version = false;
    // Empty: open the window.
    std::string downloadFile;
    // The program file to check and sum up, with no device; empty: none.
    std::string checkFile;
    // Nothing on standard output; errors still on standard error.
    bool quiet = false;
    int cpuCode = CpuH8S2345;
    std::string portName = "COM1";
    // COMn=DEVICE, in the order given.
    std::vector<std::string> portMappings;
    // Where the serial trace goes; empty: no trace.
    std::string tracePath;
    // Where the maker's kernel files are; empty: the user's and the installed kernels folders.
    std::string kernelsFolder;
    // Where the production records go: a postgresql:// address or an SQLite file; empty: the
    // production settings' file, or the user's SQLite file.
    std::string recordDb;
    // The numbers of the ECU being flashed, as the station knows them (a label, a scanner): the
    // boot mode cannot tell them, and the download's record keeps them. Empty: not known.
    platform::EcuNumbers ecu;

    // Throws std::invalid_argument naming the bad argument.
    static HeadlessOptions Parse(const std::vector<std::string>& args);
    static std::string Help();
    static std::string Version();
};

} // namespace flasher
