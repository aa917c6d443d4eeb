#include "console/workshop/DiagnosticExchange.h"

#include "console/link/WorkshopLink.h"

namespace console {

std::optional<TroubleFlags> DiagnosticExchange::ReadFlags(ComPort& port) {
    const auto digits = WorkshopLink(port).Read(kBlockAddress, kBlockSize);
    if (!digits)
        return std::nullopt;
    // Two digits stand for a byte, so the flags begin at digit 16.
    return DecodeTroubleFlags(std::string_view(*digits).substr(2 * kFlagsOffset));
}

bool DiagnosticExchange::Clear(ComPort& port) {
    return WorkshopLink(port).Write(kBlockAddress, {0x00});
}

} // namespace console
