#include "console/live/BuildConsolePacket.h"

#include "console/config/Appcfg.h"
#include "console/config/NumberHelpers.h"
#include "console/live/StreamEngine.h"
#include "console/live/Variabile.h"
#include "platform/Convert.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

static_assert(kMaxPacketBytes == StreamEngine::kMaxByteSize);

namespace {

// Blanks and control characters, as the document's own trimming.
std::string Trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

// Device files are written with either ',' or '.' whatever the PC's locale.
double ReadDecimal(const std::string& text) {
    return StrToFloat(ToLocalNumberText(Trim(text)));
}

int ReadInteger(const std::string& text) {
    return StrToInt(Trim(text));
}

// The first constant row of each name, in document order.
using Constants = std::unordered_map<std::string, double>;

double ConstantValue(const Constants& constants, const std::string& name) {
    const auto found = constants.find(name);
    return found == constants.end() ? 0 : found->second;
}

} // namespace

std::unique_ptr<PacchettoCons> BuildConsolePacket(const AppCfg& document) {
    const std::string table = document.TableName(0);
    const unsigned records = document.RecordCount(table);
    auto field = [&](const char* name, unsigned record) {
        return document.GetField(table, name, record);
    };

    unsigned constantRows = 0;
    for (unsigned r = 0; r < records; ++r)
        if (field("CODICE_OGGETTO", r) == "1")
            ++constantRows;
    if (constantRows % 2 != 0)
        return nullptr;

    std::vector<std::uint8_t> types;
    std::vector<double> raws, mins, maxs;
    std::vector<std::string> names, maxNames, minNames;
    std::vector<int> positions, decimals;
    Constants constants;
    int byteSize = 0;

    for (unsigned r = 0; r < records; ++r) {
        const std::string kind = field("CODICE_OGGETTO", r);
        if (kind == "0") {
            // Every quantity that carries data takes at least a byte of the frame, and the frame
            // must fit the worker's receive buffer: a longer description is refused here, before
            // the quantities are sorted.
            if (names.size() >= static_cast<std::size_t>(kMaxQuantities))
                return nullptr;
            names.push_back(Trim(field("NOME_OGGETTO", r)));
            maxNames.push_back(Trim(field("NOME_MAX", r)));
            minNames.push_back(Trim(field("NOME_MIN", r)));
            raws.push_back(ReadDecimal(field("VALORE_OGGETTO", r)));
            // The type is one byte wide.
            types.push_back(static_cast<std::uint8_t>(ReadInteger(field("TIPO_OGGETTO", r))));
            byteSize += Variabile::ByteWidth(types.back());
            if (byteSize > kMaxPacketBytes)
                return nullptr;
            positions.push_back(ReadInteger(field("NUMERO_POSIZIONE", r)));
            decimals.push_back(ReadInteger(field("NUMERO_GRUPPO", r)));
            // The key columns belong to the quantity row's layout even though the console shows
            // no keys; a device without them is incomplete.
            if (Trim(field("TASTO_INCR", r)) == "1") {
                field("TASTO_DECR", r);
                field("LABEL_INCR", r);
            }
        } else if (kind == "1") {
            const std::string name = Trim(field("NOME_OGGETTO", r));
            const double value = ReadDecimal(field("VALORE_OGGETTO", r));
            constants.emplace(name, value);
        }
    }

    for (std::size_t i = 0; i < names.size(); ++i) {
        maxs.push_back(ConstantValue(constants, maxNames[i]));
        mins.push_back(ConstantValue(constants, minNames[i]));
    }
    return std::make_unique<PacchettoCons>(types, raws, names, mins, maxs, positions, decimals);
}
