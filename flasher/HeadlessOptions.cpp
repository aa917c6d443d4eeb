#include "flasher/HeadlessOptions.h"

#include "flasher/kernels/Kernels.h"
#include "platform/cli/CommandLine.h"
#include "platform/production/StoreAddress.h"
#include "platform/serial/PortNames.h"

#include <Version.h>
#include <stdexcept>

namespace flasher {

using namespace platform;

namespace {

// Passed to CommandLine below as the wording for an argument it does not accept.
std::string Refusal(const std::string& argument) {
    return "unknown argument " + argument;
}

} // namespace

HeadlessOptions HeadlessOptions::Parse(const std::vector<std::string>& args) {
    static const CommandLine line({{"help", false, "h"},
                                   {"version"},
                                   {"download", true},
                                   {"check", true},
                                   {"quiet"},
                                   {"cpu", true},
                                   {"port", true},
                                   {"com", true},
                                   {"trace", true},
                                   {"kernels", true},
                                   {"record-db", true},
                                   {"engine", true},
                                   {"frame", true}},
                                  Refusal, true);
    HeadlessOptions options;
    for (const auto& [option, value] : line.Options(args)) {
        if (option == "--help") {
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else if (option == "--download") {
            options.downloadFile = value;
        } else if (option == "--check") {
            options.checkFile = value;
        } else if (option == "--quiet") {
            options.quiet = true;
        } else if (option == "--cpu") {
            options.cpuCode = -1;
            for (int code = 0; code < CpuCount; ++code)
                if (value == KernelFor(code).name)
                    options.cpuCode = code;
            if (options.cpuCode < 0)
                throw std::invalid_argument("unknown CPU " + value);
        } else if (option == "--port") {
            options.portMappings.push_back(value);
        } else if (option == "--trace") {
            options.tracePath = value;
        } else if (option == "--kernels") {
            options.kernelsFolder = value;
        } else if (option == "--record-db") {
            StoreAddress::Parse(value);
            options.recordDb = value;
        } else if (option == "--engine" || option == "--frame") {
            if (const auto wants = EcuNumbers::Wants(value))
                throw std::invalid_argument(option + " wants " + *wants);
            (option == "--engine" ? options.ecu.engine : options.ecu.frame) = value;
        } else {
            if (value.size() != 4 || value.compare(0, 3, "COM") != 0 || value[3] < '1' ||
                value[3] > '9')
                throw std::invalid_argument("--com wants COMn, not \"" + PortNames::Quoted(value) +
                                            "\"");
            options.portName = value;
        }
    }
    if (!options.downloadFile.empty() && !options.checkFile.empty())
        throw std::invalid_argument("--check and --download exclude each other");
    return options;
}

std::string HeadlessOptions::Help() {
    return R"(Usage: fessolt [--port COMn=DEVICE]... [--kernels DIR] [--trace FILE] [--record-db STORE]
  or:  fessolt --download FILE.kpg [--quiet] [--cpu CPU] [--com COMn] [--engine N] [options]
  or:  fessolt --check FILE.kpg [--cpu CPU]
  or:  fessolt --help | --version

Without --download or --check, opens the flash programmer's window.

With --download, programs FILE.kpg (Motorola S-records) into the ECU's flash without a
window: bit-rate matching with the boot mode at 9600 baud, the CPU's boot kernel, then the
kernel's sector erase and block programming at 38400 baud. The progress lines and the block
report lines go to standard output as they happen, an error's text to standard error. While
the blocks are programmed, the blocks done of those to program (blank ones are skipped), the
percentage and the time left show on one line rewritten in place when standard output is a
terminal, and otherwise as a line every 5 %:
  Blocks 2048/4096 (50 %), time left 24 s
The file is checked first, and refused before the port is opened, with its line number and
the reason: a line (S1 to S9, the header S0 aside) that is not whole hex of the length its
count gives or whose checksum is wrong, a reserved S4 line, a count line (S5, S6) that is not
the number of data lines (S1, S2, S3) before it, two data lines that write the same address
(both named), data outside the 128 KiB image when some lie inside, a line that is neither an
S-record nor blank, no data byte inside the image, a file over 4 MiB, or one that is not a
regular file (a FIFO, a device, a socket). A UTF-8 byte-order mark at the start is passed
over, and a DOS end of file (0x1A) may end the file.

With --check, reads and checks FILE.kpg as --download does, with no device and no window,
and prints what it holds: its S-record lines, data records and data bytes, the address
ranges the data cover, the non-blank 32-byte blocks, the SHA-256 of the file, the CRC-32 of
the 128 KiB image (0xFF where no data lie) and the time the download takes on the wire at
9600 baud for the CPU's boot kernel and at 38400 baud for the erase and the blocks. It exits
0, or 2 with the refusal on standard error.

Options:
  --download FILE    the program to write
  --check FILE       the program to check and sum up, without writing it
  --quiet            nothing on standard output; errors still go to standard error
  --cpu CPU          H83048, H8S2345 (default), H8S2345_14, SH7044 or SH7044F
  --com COMn         the port to use (default COM1)
  --port COMn=DEVICE the device behind a port name (default COMn is /dev/ttyS<n-1>);
                     may be given for several ports
  --kernels DIR      the folder of the maker's boot kernel files (H83048.kpg, H8S2345.kpg,
                     H8S2345_14.kpg, SH7044.kpg, SH7044F.kpg; window too); it must hold the
                     CPU's file. Without it: ~/.local/share/dravina/kernels, then the
                     installed share/dravina/kernels, then the built-in kernel, which only
                     ecusim understands. A kernel file is checked before anything is sent
  --trace FILE       append a trace of the serial line to FILE, for support: every byte
                     each way in hex with a time stamp in milliseconds, and the port's
                     opening, settings and closing. FILE is a regular file of yours (made
                     private when missing); it may be a symbolic link only when the link
                     is yours and leads to such a file
  --record-db STORE  where the production record of every download goes (window too):
                     postgresql://user@host/database for a store a line of stations
                     shares, or an SQLite file (default: PRODUCTION_DB in
                     ~/.config/dravina/production.conf, else
                     ~/.local/share/dravina/production.sqlite); a record the store cannot
                     take waits in that store's queue file beside it and goes with the
                     next one for the same store
  --engine N         the engine number of the ECU being flashed (window too), as the
                     station knows it (a label, a scanner): the boot mode cannot tell it.
                     The download's record keeps it, so that the ECU's service sheet
                     (dravina report --engine N) shows the download. Printable text of at
                     most 20 bytes, as the end-of-line block holds it
  --frame N          the frame number likewise
  --help             this text
  --version          the program's version

An option's value may also follow '=' (--port=COM1=/dev/ttyUSB0); "--" ends the options.
Qt's own options (-platform NAME, -style NAME, ...) go to Qt for the window.

After an error its text goes to standard error with a line under it that says where and why
(a block's address and what the kernel answered, or for how long nothing came), then what the
ECU's flash holds now: untouched (the ECU keeps its program), or erased and partly programmed
(the ECU will not start until a download succeeds). After a success the last line gives the
blocks programmed, the time taken and the CRC-32 of the 128 KiB image.

Ctrl+C (SIGINT), SIGTERM or SIGHUP stops a download at once, in any step: the port is put back
as it was found and the production record says interrupted. A second signal ends it as soon
as that is done.

Exit status of --download:
  0  the flash is programmed ("DownLoad Completato con successo!!!")
  1  the download failed or was stopped before the flash was touched
  2  a bad command line, or a file refused (the program, the kernel, the trace file)
  3  the download failed or was stopped with the flash erased or partly programmed: keep the
     ECU powered and in boot mode and download again
  4  the flash is programmed, but its production record could not be kept (neither the store
     nor its queue took it)
  128+N  a second stop signal N came
)";
}

std::string HeadlessOptions::Version() {
    // Starting from a std::string makes each + join text. The line end is included, as in Help, so
    // both can be printed as they are.
    return std::string("fessolt ") + kProgramVersion + "\n";
}

} // namespace flasher
