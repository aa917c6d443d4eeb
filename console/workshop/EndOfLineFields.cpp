#include "console/workshop/EndOfLineFields.h"

#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "console/workshop/EndOfLineScales.h"
#include "platform/Convert.h"
#include "platform/EcuNumbers.h"
#include "platform/qt/QtText.h"

#include <QByteArray>
#include <QJsonValue>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

namespace console {

using namespace platform;

namespace {

enum class Kind { Byte, Word, CoMin, Injection, Idle, Text, Date };
enum class Slot {
    ThrottleMin,
    ThrottleMax,
    CoMin0,
    CoMin1,
    Injection0,
    Injection1,
    FrameNumber,
    EngineNumber,
    Date,
    MapId,
    Idle0,
    Idle1
};

struct FieldInfo {
    const char* key;
    Slot slot;
    Kind kind;
    int label;
    // The map page the field is on, or none (negative).
    int page;
};

constexpr FieldInfo kFields[] = {
    {"throttle_min", Slot::ThrottleMin, Kind::Byte, Msg::ThrottleMinRaw, -1},
    {"throttle_max", Slot::ThrottleMax, Kind::Byte, Msg::ThrottleMaxRaw, -1},
    {"co_min_0", Slot::CoMin0, Kind::CoMin, Msg::CoMin0, Msg::Map0},
    {"co_min_1", Slot::CoMin1, Kind::CoMin, Msg::CoMin1, Msg::Map1},
    {"injection_total_0", Slot::Injection0, Kind::Injection, Msg::InjectionTotal0, Msg::Map0},
    {"injection_total_1", Slot::Injection1, Kind::Injection, Msg::InjectionTotal1, Msg::Map1},
    {"frame_number", Slot::FrameNumber, Kind::Text, Msg::FrameNumber, -1},
    {"engine_number", Slot::EngineNumber, Kind::Text, Msg::EngineNumber, -1},
    {"date", Slot::Date, Kind::Date, Msg::Date, -1},
    {"map_id", Slot::MapId, Kind::Word, Msg::MapId, -1},
    {"idle_0", Slot::Idle0, Kind::Idle, Msg::IdleOffset0, Msg::Map0},
    {"idle_1", Slot::Idle1, Kind::Idle, Msg::IdleOffset1, Msg::Map1},
};

template <class Block> auto& ByteOf(Block& block, Slot slot) {
    switch (slot) {
    case Slot::ThrottleMin:
        return block.throttleMin;
    case Slot::ThrottleMax:
        return block.throttleMax;
    case Slot::CoMin0:
        return block.coMin[0];
    case Slot::CoMin1:
        return block.coMin[1];
    case Slot::Injection0:
        return block.injectionTotal[0];
    case Slot::Injection1:
        return block.injectionTotal[1];
    case Slot::Idle0:
        return block.idle[0];
    default:
        return block.idle[1];
    }
}

template <class Block> auto& TextOf(Block& block, Slot slot) {
    return slot == Slot::FrameNumber ? block.frameNumber : block.engineNumber;
}

std::string ScaledText(Kind kind, std::uint8_t raw) {
    return kind == Kind::Idle ? EndOfLineScales::IdleText(raw) : EndOfLineScales::CoText(raw);
}

std::string ShownText(const FieldInfo& f, const EndOfLineBlock& block) {
    switch (f.kind) {
    case Kind::Byte:
        return std::to_string(ByteOf(block, f.slot));
    case Kind::Word:
        return std::to_string(block.mapId);
    case Kind::CoMin:
    case Kind::Injection:
    case Kind::Idle:
        return ScaledText(f.kind, ByteOf(block, f.slot));
    case Kind::Text:
        return TextOf(block, f.slot);
    case Kind::Date:
        return EndOfLineScales::DateText(block.day, block.month, block.year);
    }
    return {};
}

[[noreturn]] void Refuse(const char* key, const std::string& wants) {
    throw EEndOfLineField(std::string(key) + " wants " + wants);
}

// A whole number from `low` to `high`, plainly or as the object's "raw".
int Whole(const FieldInfo& f, const QJsonValue& given, int low, int high, const std::string& wants,
          bool plain) {
    QJsonValue value = given;
    if (given.isObject())
        value = given.toObject().value("raw");
    else if (!plain)
        Refuse(f.key, wants);
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || !std::isfinite(number) || number != std::floor(number) ||
        number < low || number > high)
        Refuse(f.key, wants);
    return static_cast<int>(number);
}

std::uint8_t ScaledRaw(const FieldInfo& f, const QJsonValue& given) {
    if (given.isObject())
        return static_cast<std::uint8_t>(
            Whole(f, given, 0, 255, "a number in its scale or {\"raw\": 0 to 255}", false));
    const bool idle = f.kind == Kind::Idle;
    const double low = StrToFloat(ScaledText(f.kind, 0));
    const double high = StrToFloat(ScaledText(f.kind, 255));
    const double number = given.toDouble(std::nan(""));
    if (!given.isDouble() || !(number >= low && number <= high))
        Refuse(f.key, "a number from " + ScaledText(f.kind, 0) + " to " + ScaledText(f.kind, 255) +
                          " or {\"raw\": 0 to 255}");
    const std::string text = FloatToStr(number);
    return idle ? EndOfLineScales::IdleRaw(text) : EndOfLineScales::CoRaw(text);
}

// The text the field's limits rewrite the shown value to, as the dialog does when it is left.
std::optional<std::string> LimitCheck(Kind kind, const std::string& text) {
    switch (kind) {
    case Kind::CoMin:
        return EndOfLineScales::CoMinCheck(text);
    case Kind::Injection:
        return EndOfLineScales::InjectionTotalCheck(text);
    case Kind::Idle:
        return EndOfLineScales::IdleCheck(text);
    default:
        return std::nullopt;
    }
}

std::chrono::year_month_day DateOf(const char* key, const QJsonValue& given) {
    const std::string wants = "a date \"YYYY-MM-DD\", \"today\" or {\"day\", \"month\", \"year\"}";
    int day = 0, month = 0, year = 0;
    if (given.isObject()) {
        const QJsonObject o = given.toObject();
        for (auto [name, part] : {std::pair{"day", &day}, {"month", &month}, {"year", &year}}) {
            const QJsonValue v = o.value(name);
            // Out of range before the cast to int, which would be undefined beyond it.
            if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()) || v.toDouble() < 0 ||
                v.toDouble() > 9999)
                Refuse(key, wants);
            *part = static_cast<int>(v.toDouble());
        }
    } else if (given.isString() && given.toString() == "today") {
        return std::chrono::year_month_day(
            std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
    } else if (given.isString()) {
        const std::string text = given.toString().toStdString();
        if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
            std::sscanf(text.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3)
            Refuse(key, wants);
    } else {
        Refuse(key, wants);
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (year < 1 || year > 9998 || month < 1 || month > 12 || day < 1 || day > 31 || !date.ok())
        Refuse(key, wants + " of a calendar day from the year 1 to 9998");
    return date;
}

std::string TextFor(const char* key, const QJsonValue& given) {
    const QJsonValue value = given.isObject() ? given.toObject().value("text") : given;
    if (!value.isString())
        Refuse(key, "a text");
    const std::string text = value.toString().toUtf8().toStdString();
    if (const auto wants = EcuNumbers::Wants(text))
        Refuse(key, *wants);
    return text;
}

} // namespace

QJsonObject EndOfLineFields::ToJson(const EndOfLineBlock& block) {
    QJsonObject fields;
    for (const FieldInfo& f : kFields) {
        const std::string text = ShownText(f, block);
        QJsonObject field{{"text", Q(text)}};
        switch (f.kind) {
        case Kind::Byte:
        case Kind::CoMin:
        case Kind::Injection:
        case Kind::Idle:
            field["raw"] = ByteOf(block, f.slot);
            break;
        case Kind::Word:
            field["raw"] = block.mapId;
            break;
        case Kind::Text:
            break;
        case Kind::Date:
            field["day"] = block.day;
            field["month"] = block.month;
            field["year"] = block.year;
            break;
        }
        if (f.kind == Kind::CoMin || f.kind == Kind::Injection || f.kind == Kind::Idle)
            field["value"] = StrToFloat(text);
        fields[f.key] = field;
    }
    return fields;
}

std::vector<std::pair<std::string, std::string>>
EndOfLineFields::ToText(const EndOfLineBlock& block, const MessageList& messages) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const FieldInfo& f : kFields)
        rows.emplace_back(Label(f.key, messages), ShownText(f, block));
    return rows;
}

std::string EndOfLineFields::Label(const std::string& key, const MessageList& messages) {
    for (const FieldInfo& f : kFields)
        if (key == f.key)
            return f.page < 0 ? messages.At(f.label)
                              : messages.At(f.label) + " (" + messages.At(f.page) + ")";
    return key;
}

std::vector<std::string> EndOfLineFields::Keys() {
    std::vector<std::string> keys;
    for (const FieldInfo& f : kFields)
        keys.push_back(f.key);
    return keys;
}

std::vector<EndOfLineFields::Limited> EndOfLineFields::Apply(const QJsonObject& changes,
                                                             const MessageList& messages,
                                                             EndOfLineBlock& block) {
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        bool known = false;
        for (const FieldInfo& f : kFields)
            known = known || it.key() == f.key;
        if (!known)
            throw EEndOfLineField("no end-of-line field \"" + it.key().toStdString() + "\"");
    }
    std::vector<Limited> limited;
    for (const FieldInfo& f : kFields) {
        if (!changes.contains(f.key))
            continue;
        const QJsonValue given = changes.value(f.key);
        switch (f.kind) {
        case Kind::Byte:
            ByteOf(block, f.slot) = static_cast<std::uint8_t>(
                Whole(f, given, 0, 255, "a whole number from 0 to 255", true));
            break;
        case Kind::Word:
            block.mapId = static_cast<std::uint16_t>(
                Whole(f, given, 0, 65535, "a whole number from 0 to 65535", true));
            break;
        case Kind::CoMin:
        case Kind::Injection:
        case Kind::Idle: {
            std::uint8_t raw = ScaledRaw(f, given);
            const std::string shown = ScaledText(f.kind, raw);
            if (const auto rewritten = LimitCheck(f.kind, shown)) {
                const std::uint8_t kept = f.kind == Kind::Idle
                                              ? EndOfLineScales::IdleRaw(*rewritten)
                                              : EndOfLineScales::CoRaw(*rewritten);
                if (kept != raw)
                    limited.push_back({Label(f.key, messages),
                                       given.isDouble() ? FloatToStr(given.toDouble()) : shown,
                                       *rewritten});
                raw = kept;
            }
            ByteOf(block, f.slot) = raw;
            break;
        }
        case Kind::Text:
            TextOf(block, f.slot) = TextFor(f.key, given);
            break;
        case Kind::Date: {
            const auto date = DateOf(f.key, given);
            block.day = static_cast<std::uint8_t>(static_cast<unsigned>(date.day()));
            block.month = static_cast<std::uint8_t>(static_cast<unsigned>(date.month()));
            block.year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
            break;
        }
        }
    }
    return limited;
}

std::vector<std::string> EndOfLineFields::Differences(const EndOfLineBlock& a,
                                                      const EndOfLineBlock& b) {
    std::vector<std::string> keys;
    for (const FieldInfo& f : kFields) {
        bool same = true;
        switch (f.kind) {
        case Kind::Word:
            same = a.mapId == b.mapId;
            break;
        case Kind::Text:
            same = TextOf(a, f.slot) == TextOf(b, f.slot);
            break;
        case Kind::Date:
            same = a.day == b.day && a.month == b.month && a.year == b.year;
            break;
        default:
            same = ByteOf(a, f.slot) == ByteOf(b, f.slot);
            break;
        }
        if (!same)
            keys.emplace_back(f.key);
    }
    return keys;
}

} // namespace console
