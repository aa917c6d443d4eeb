#include "flasher/HeadlessOptions.h"

#include "flasher/kernels/Kernels.h"

#include <stdexcept>

HeadlessOptions HeadlessOptions::Parse(const std::vector<std::string>& args) {
    HeadlessOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(option + " needs a value");
            return args[++i];
        };
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else if (option == "--download") {
            options.downloadFile = value();
        } else if (option == "--cpu") {
            const std::string name = value();
            options.cpuCode = -1;
            for (int code = 0; code < CpuCount; ++code)
                if (name == KernelFor(code).name)
                    options.cpuCode = code;
            if (options.cpuCode < 0)
                throw std::invalid_argument("unknown CPU " + name);
        } else if (option == "--port") {
            options.portMappings.push_back(value());
        } else if (option == "--com") {
            const std::string name = value();
            if (name.size() != 4 || name.compare(0, 3, "COM") != 0 || name[3] < '1' ||
                name[3] > '9')
                throw std::invalid_argument("--com wants COMn, not \"" + name + "\"");
            options.portName = name;
        } else {
            throw std::invalid_argument("unknown argument " + option);
        }
    }
    return options;
}

std::string HeadlessOptions::Help() {
    return R"(usage: fessolt [--port COMn=DEVICE]...
       fessolt --download FILE.kpg [--cpu CPU] [--com COMn] [--port COMn=DEVICE]...
       fessolt --help | --version

Without --download, opens the flash programmer's window.

With --download, programs FILE.kpg (Motorola S-records) into the ECU's flash without a
window: bit-rate matching with the boot mode at 9600 baud, the CPU's boot kernel, then the
kernel's sector erase and block programming at 38400 baud. The progress lines and the block
report lines go to standard output as they happen, an error's text to standard error.
The file is checked first, and refused before the port is opened, with its line number and
the reason: a data line (S1, S2, S3) that is not whole hex of the length its count gives or
whose checksum is wrong, a line that is neither an S-record nor blank, no data byte inside
the 128 KiB image, or a file over 4 MiB.

Options:
  --download FILE    the program to write
  --cpu CPU          H83048, H8S2345 (default), H8S2345_14, SH7044 or SH7044F
  --com COMn         the port to use (default COM1)
  --port COMn=DEVICE the device behind a port name (default COMn is /dev/ttyS<n-1>);
                     may be given for several ports
  --help             this text
  --version          the program's version

Exit status: 0 when the download ended with "DownLoad Completato con successo!!!", 1 on any
error, 2 for a bad command line.
)";
}

std::string HeadlessOptions::Version() {
    return "Fessolt Marvessa v. 0.0.0.1\n";
}
