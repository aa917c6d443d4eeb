#pragma once

#include "platform/production/ProductionRecord.h"

namespace console {

class ComPort;

// The record of a trouble-code clear names the ECU it cleared, for that ECU's service sheet.
class ClearRecord {
public:
    // The frame and engine numbers from the end-of-line block, read before the clear. A block
    // that cannot be read leaves the record without them and the clear to go on.
    static void StampNumbers(ComPort& port, platform::ProductionRecord& record);
};

} // namespace console
