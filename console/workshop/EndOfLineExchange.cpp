#include "console/workshop/EndOfLineExchange.h"

#include "console/config/Appcfg.h"
#include "console/workshop/WorkshopLink.h"
#include "platform/HexText.h"

namespace {

// Blanks and control characters off both ends.
std::string Trimmed(const std::string& text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t first = 0;
    std::size_t end = text.size();
    while (first < end && blank(text[first]))
        ++first;
    while (end > first && blank(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

bool HasField(const AppCfg& document, unsigned table, const std::string& name) {
    for (unsigned f = 0; f < document.FieldCount(table); ++f)
        if (document.FieldName(table, f) == name)
            return true;
    return false;
}

} // namespace

std::optional<EndOfLineBlock> EndOfLineExchange::ReadBlock(ComPort& port) {
    const auto digits = WorkshopLink(port).Read(kBlockAddress, EndOfLineBlock::kReadSize);
    if (!digits)
        return std::nullopt;
    return EndOfLineBlock::Decode(*digits);
}

bool EndOfLineExchange::WriteBlock(
    ComPort& port, const std::array<std::uint8_t, EndOfLineBlock::kWriteSize>& bytes) {
    return WorkshopLink(port).Write(kBlockAddress, {bytes.begin(), bytes.end()});
}

std::optional<std::uint8_t> EndOfLineExchange::ReadThrottle(ComPort& port, std::uint32_t address) {
    const auto digits = WorkshopLink(port).Read(address, 1);
    if (!digits)
        return std::nullopt;
    return static_cast<std::uint8_t>(ReadHexText(*digits));
}

std::optional<std::uint32_t> EndOfLineExchange::ReadHourMeter(ComPort& port) {
    const auto digits = WorkshopLink(port).Read(kHourMeterAddress, kHourMeterSize);
    if (!digits)
        return std::nullopt;
    return ReadHexText(*digits);
}

bool EndOfLineExchange::WriteByte(ComPort& port, std::uint32_t address, std::uint8_t value) {
    return WorkshopLink(port).Write(address, {value});
}

std::string EndOfLineExchange::ThrottleAddressOf(const AppCfg* document) {
    // A table without the two columns has no row that names the sensor.
    if (document == nullptr || document->TableCount() == 0 ||
        !HasField(*document, 0, "CODICE_OGGETTO") || !HasField(*document, 0, "NOME_MAX"))
        return {};
    const std::string table = document->TableName(0);
    for (unsigned i = 0; i < document->RecordCount(table); ++i)
        if (Trimmed(document->GetField(table, "CODICE_OGGETTO", i)) == "9")
            return Trimmed(document->GetField(table, "NOME_MAX", i)).substr(0, 8);
    return {};
}

std::optional<std::uint32_t> EndOfLineExchange::ParseAddress(const std::string& text) {
    if (text.size() != 8 || text.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return std::nullopt;
    return ReadHexText(text);
}
