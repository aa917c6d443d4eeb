#include "console/calibration/ThrottleSettings.h"

#include "console/config/Appcfg.h"
#include "platform/Convert.h"
#include "platform/HexText.h"

namespace {

std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

void ThrottleSettings::Read(const AppCfg* deviceDoc) {
    readingAddress.clear();
    if (!deviceDoc)
        return;
    const std::string table = deviceDoc->TableName(0);
    const unsigned records = deviceDoc->RecordCount(table);
    for (unsigned r = 0; r < records; ++r) {
        auto field = [&](const char* name) { return Trim(deviceDoc->GetField(table, name, r)); };
        if (field("CODICE_OGGETTO") != "9")
            continue;
        readingAddress = field("NOME_MAX");
        minName = field("LABEL_DECR");
        maxName = field("LABEL_INCR");
        writeAfterOk = StrToInt(field("NUMERO_POSIZIONE")) != 0;
        return;
    }
}

std::optional<std::uint32_t> ThrottleSettings::Address() const {
    if (readingAddress.size() != 8)
        return std::nullopt;
    for (const char c : readingAddress)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    return ReadHexText(readingAddress);
}
