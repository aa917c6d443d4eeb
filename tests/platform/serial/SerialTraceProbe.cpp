// Traces a short exchange on DEVICE into TRACE, then waits in a read for a byte that never
// comes, to be killed there:  serial_trace_probe TRACE DEVICE
// It writes "HELLO", reads 2 bytes, writes "AGAIN" and reads 1.
#include "platform/serial/SerialPort.h"
#include "platform/serial/SerialTrace.h"

#include <string>

using namespace platform;

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    std::string error;
    if (!SerialTrace::Start(argv[1], "probe", error))
        return 2;
    SerialPort port;
    PortState state;
    if (!port.Open(argv[2]) || !port.GetState(state))
        return 3;
    state.baudRate = 9600;
    if (!port.SetState(state) || !port.SetTimeouts({0, 0, 60000, 0, 1000}))
        return 3;
    std::size_t done = 0;
    char reply[2];
    if (!port.Write("HELLO", 5, done) || !port.Read(reply, 2, done) ||
        !port.Write("AGAIN", 5, done) || !port.Read(reply, 1, done))
        return 4;
    return 0;
}
