// The diagnostics and end-of-line exchanges against a fuzzed ECU, and their decoders on raw
// digits: every exchange gives a result or none, never a crash or a hang.
#include "ConsoleResponder.h"
#include "console/link/ComPort.h"
#include "console/workshop/DiagnosticExchange.h"
#include "console/workshop/EndOfLineExchange.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace console;
using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The decoders take the digits of an accepted reply, which always has its full length; any
    // characters may stand in them.
    std::string digits(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 120));
    digits.resize(120, '0');
    DecodeTroubleFlags(std::string_view(digits).substr(0, 32));
    const EndOfLineBlock block = EndOfLineBlock::Decode(digits);
    if (block.frameNumber.size() > EndOfLineBlock::kNumberSize ||
        block.engineNumber.size() > EndOfLineBlock::kNumberSize)
        std::abort();
    block.Encode();
    EndOfLineExchange::ParseAddress(digits.substr(0, 8));

    fuzz::ConsoleResponder ecu(data, size);
    SerialSettings settings;
    settings.portName = ecu.SlavePath();
    ComPort port(settings);
    if (port.Status() != 0)
        return 0;
    DiagnosticExchange::ReadFlags(port);
    DiagnosticExchange::Clear(port);
    if (const auto read = EndOfLineExchange::ReadBlock(port))
        EndOfLineExchange::WriteBlock(port, read->Encode());
    EndOfLineExchange::ReadThrottle(port, 0x00020A10);
    EndOfLineExchange::ReadHourMeter(port);
    EndOfLineExchange::WriteByte(port, 0x00020A10, 0x55);
    return 0;
}
