#include "console/workshop/EndOfLineWrite.h"

#include "console/workshop/EndOfLineExchange.h"
#include "console/workshop/EndOfLineFields.h"

namespace console {

EndOfLineWrite EndOfLineWrite::WriteAndVerify(ComPort& port, const EndOfLineBlock& block) {
    EndOfLineWrite write;
    if (!EndOfLineExchange::WriteBlock(port, block.Encode()))
        return write;
    write.result = Result::NotReadBack;
    write.readBack = EndOfLineExchange::ReadBlock(port);
    if (!write.readBack)
        return write;
    write.differing = EndOfLineFields::Differences(block, *write.readBack);
    write.result = write.differing.empty() ? Result::Kept : Result::Differs;
    return write;
}

} // namespace console
