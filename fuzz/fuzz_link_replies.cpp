// Random ECU replies to every framed exchange of ComPort and to the console start's
// identification: each operation must end with true or false, never crash or hang.
#include "ConsoleResponder.h"
#include "console/link/ComPort.h"
#include "console/shell/EcuIdentity.h"

#include <cstdlib>
#include <optional>

using namespace console;
using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The password typed and the block sizes come from the end of the input.
    const std::size_t tail = size >= 10 ? 10 : 0;
    const std::string typed(reinterpret_cast<const char*>(data + size - tail), tail ? 8 : 0);
    const int readCount = tail ? data[size - 2] % 130 : 4;
    const int writeCount = tail ? data[size - 1] % 130 : 4;
    // The first byte picks the console start's identification or the port's own exchanges.
    if (size - tail > 0 && data[0] >= 0xE0) {
        fuzz::ConsoleResponder ecu(data + 1, size - tail - 1);
        SerialSettings settings;
        settings.portName = ecu.SlavePath();
        EcuIdentity identity;
        const EcuIdentity::Result result = identity.Read(settings);
        if (result == EcuIdentity::Result::Read &&
            (identity.calibrationCode.size() != 8 || identity.consoleCode.size() != 8 ||
             identity.codeV.size() != 8))
            std::abort();
        return 0;
    }
    fuzz::ConsoleResponder ecu(data, size - tail);

    SerialSettings settings;
    settings.portName = ecu.SlavePath();
    ComPort port(settings);
    if (port.Status() == 0) {
        std::string text;
        std::uint8_t block[130] = {};
        char raw[16];
        port.Ping();
        port.ReadCalibrationCode(text);
        port.ReadConsoleCode(text);
        port.ReadCodeV(text);
        port.ReadPasswordAddress(text);
        port.ReadBlock(0x10000, readCount, block, [&]() -> std::optional<std::string> {
            if (typed.empty())
                return std::nullopt;
            return typed;
        });
        port.WriteBlock(0x20800, writeCount, block);
        port.WritePassword("1A2B3C4D");
        port.Send(":?y", 3);
        port.Receive(raw, 5);
    }
    return 0;
}
