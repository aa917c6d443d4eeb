#include "console/workshop/ClearRecord.h"

#include "console/workshop/EndOfLineExchange.h"

namespace console {

void ClearRecord::StampNumbers(ComPort& port, platform::ProductionRecord& record) {
    if (const auto block = EndOfLineExchange::ReadBlock(port)) {
        record.frameNumber = block->frameNumber;
        record.engineNumber = block->engineNumber;
    }
}

} // namespace console
