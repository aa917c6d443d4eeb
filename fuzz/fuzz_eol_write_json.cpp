// The JSON file of `dravina eol write`, read as the command reads it: a field it cannot take is
// refused with EEndOfLineField only; what it takes changes only the fields it names, fits the
// block the ECU is sent (and reads back from it the same), and shown again as JSON and taken
// once more changes nothing and is not limited again.
#include "console/messages/MessageList.h"
#include "console/workshop/EndOfLineBlock.h"
#include "console/workshop/EndOfLineFields.h"
#include "platform/FormatSettings.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace console;
using namespace platform;

namespace {

const MessageList& Messages() {
    static const MessageList messages = [] {
        MessageList list;
        for (int i = 0; i < 1000; ++i)
            list.Add("message " + std::to_string(i));
        return list;
    }();
    return messages;
}

EndOfLineBlock Apply(const QJsonObject& changes, EndOfLineBlock block, bool& limited) {
    limited = !EndOfLineFields::Apply(changes, Messages(), block).empty();
    return block;
}

// A block as an ECU holds it, every field as the command would write it.
const EndOfLineBlock& Held() {
    static const EndOfLineBlock held = [] {
        EndOfLineBlock block;
        block.throttleMin = 21;
        block.throttleMax = 230;
        block.coMin = {128, 64};
        block.injectionTotal = {200, 10};
        block.frameNumber = "ZD4RA00AA1S000123";
        block.engineNumber = "E123456";
        block.day = 24;
        block.month = 12;
        block.year = 2026;
        block.mapId = 0x1234;
        block.idle = {128, 3};
        bool limited = false;
        return Apply(EndOfLineFields::ToJson(block), block, limited);
    }();
    return held;
}

// The 120 digits a block read of the written bytes gives, the four after them zero.
std::string ReadBack(const EndOfLineBlock& block) {
    std::string digits;
    char pair[3];
    for (std::uint8_t byte : block.Encode()) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        digits += pair;
    }
    digits.resize(2 * EndOfLineBlock::kReadSize, '0');
    return digits;
}

bool Same(const EndOfLineBlock& a, const EndOfLineBlock& b) {
    return EndOfLineFields::Differences(a, b).empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Formats().decimalSeparator = size % 2 == 0 ? '.' : ',';
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject changes = document.object();
    EndOfLineBlock written;
    bool limited = false;
    try {
        written = Apply(changes, Held(), limited);
    } catch (const EEndOfLineField&) {
        return 0;
    }
    for (const std::string& key : EndOfLineFields::Differences(Held(), written))
        if (!changes.contains(QString::fromStdString(key)))
            std::abort();
    for (const std::string* text : {&written.frameNumber, &written.engineNumber})
        if (text->size() > EndOfLineBlock::kNumberSize || text->find('\0') != std::string::npos)
            std::abort();
    if (!Same(EndOfLineBlock::Decode(ReadBack(written)), written))
        std::abort();

    bool limitedAgain = false;
    EndOfLineBlock again;
    try {
        again = Apply(EndOfLineFields::ToJson(written), Held(), limitedAgain);
    } catch (const EEndOfLineField&) {
        std::abort();
    }
    if (limitedAgain || !Same(again, written))
        std::abort();
    EndOfLineFields::ToText(written, Messages());
    return 0;
}
