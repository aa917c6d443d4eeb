/*
 * Builds a production record, follows it from start to end and carries it to JSON and back. Begin
 * stamps a record as started, Finish and Failed settle its result, and ToJson and FromJson move it
 * in and out of the form that the queue and the store use. Two tables of key and member pointer
 * drive the JSON both ways and most of Columns, while the five remaining keys are spelled out by
 * hand in Columns, ToJson and FromJson, which must agree.
 */
#include "platform/production/ProductionRecord.h"

#include "platform/qt/QtText.h"

#include <QDateTime>
#include <QUuid>

#include <Version.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Asks for the session's login name first, then for the account name of the real user, and last
// gives the bare number, as in "uid 1000", so the operator's field is not left empty.
std::string LoginName() {
    std::vector<char> name(256);
    if (::getlogin_r(name.data(), name.size()) == 0 && name[0] != '\0')
        return name.data();
    // No controlling terminal (a station's service, a desktop start): the real user's name.
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with `found` still null means there is no such user, so both are tested. The
    // name points into `buffer` and is copied into the returned string before that goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return "uid " + std::to_string(::getuid());
}

// The text fields, each under its column's name.
struct TextField {
    const char* key;
    std::string ProductionRecord::*member;
};
// The order here is the order of the first 24 columns. A new entry reaches ToJson, FromJson and
// the store's SQL by itself, so the store's table needs a column of the same name.
constexpr TextField kTextFields[] = {
    {"uuid", &ProductionRecord::uuid},
    {"recorded_at", &ProductionRecord::recordedAt},
    {"station", &ProductionRecord::station},
    {"operator", &ProductionRecord::operatorName},
    {"program", &ProductionRecord::program},
    {"program_version", &ProductionRecord::programVersion},
    {"operation", &ProductionRecord::operation},
    {"port_device", &ProductionRecord::portDevice},
    {"ecu_code_d", &ProductionRecord::ecuCodeD},
    {"ecu_code_q", &ProductionRecord::ecuCodeQ},
    {"ecu_code_v", &ProductionRecord::ecuCodeV},
    {"frame_number", &ProductionRecord::frameNumber},
    {"engine_number", &ProductionRecord::engineNumber},
    {"program_file", &ProductionRecord::programFile},
    {"program_sha256", &ProductionRecord::programSha256},
    {"cpu", &ProductionRecord::cpu},
    {"result", &ProductionRecord::result},
    {"failure_text", &ProductionRecord::failureText},
    {"failure_detail", &ProductionRecord::failureDetail},
    {"kernel_source", &ProductionRecord::kernelSource},
    {"kernel_label", &ProductionRecord::kernelLabel},
    {"kernel_sha256", &ProductionRecord::kernelSha256},
    {"flash_state", &ProductionRecord::flashState},
    {"image_crc32", &ProductionRecord::imageCrc32},
};

// The numbers that may be unknown, each under its column's name.
struct NumberField {
    const char* key;
    std::optional<std::int64_t> ProductionRecord::*member;
};
constexpr NumberField kNumberFields[] = {
    {"blocks_done", &ProductionRecord::blocksDone},
    {"blocks_total", &ProductionRecord::blocksTotal},
    {"failed_block_address", &ProductionRecord::failedBlockAddress},
};

// An unknown number becomes null, so it stays apart from a known 0.
QJsonValue Number(const std::optional<std::int64_t>& value) {
    return value ? QJsonValue(static_cast<qint64>(*value)) : QJsonValue();
}

} // namespace

ProductionRecord ProductionRecord::Begin(const std::string& program, const std::string& operation) {
    ProductionRecord record;
    record.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    record.recordedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    record.operatorName = LoginName();
    record.program = program;
    record.programVersion = kProgramVersion;
    record.operation = operation;
    record.result = "started";
    return record;
}

// Uses the steady clock, so setting the system's time during an operation does not bend the
// duration. It may come before or after Failed: only a result still "started" turns into "ok", and
// Failed overwrites whatever is there.
void ProductionRecord::Finish() {
    durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started)
                     .count();
    if (Started())
        result = "ok";
}

void ProductionRecord::Failed(std::optional<int> message, const std::string& text,
                              const std::string& ending, const std::string& detail) {
    result = ending;
    messageNumber = message;
    failureText = text;
    failureDetail = detail;
}

// Built once, at the first call. The order is the texts, the three numbers, then the five others,
// so "blocks_done" has index 24 of 32; other code addresses columns by these positions.
const std::vector<std::string>& ProductionRecord::Columns() {
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> names;
        for (const TextField& field : kTextFields)
            names.push_back(field.key);
        for (const NumberField& field : kNumberFields)
            names.push_back(field.key);
        for (const char* other :
             {"eol_before", "eol_after", "message_number", "duration_ms", "trouble_codes"})
            names.push_back(other);
        return names;
    }();
    return columns;
}

bool ProductionRecord::IsNumberColumn(const std::string& column) {
    for (const NumberField& field : kNumberFields)
        if (column == field.key)
            return true;
    return column == "message_number" || column == "duration_ms";
}

// Empty texts are written as "", but empty objects and unknown numbers as null; each key of
// Columns is present in the result.
QJsonObject ProductionRecord::ToJson() const {
    QJsonObject object;
    for (const TextField& field : kTextFields)
        object[field.key] = Q(this->*field.member);
    for (const NumberField& field : kNumberFields)
        object[field.key] = Number(this->*field.member);
    object["eol_before"] = eolBefore.isEmpty() ? QJsonValue() : QJsonValue(eolBefore);
    object["eol_after"] = eolAfter.isEmpty() ? QJsonValue() : QJsonValue(eolAfter);
    object["trouble_codes"] = troubleCodes.isEmpty() ? QJsonValue() : QJsonValue(troubleCodes);
    object["message_number"] = messageNumber ? QJsonValue(*messageNumber) : QJsonValue();
    object["duration_ms"] = static_cast<qint64>(durationMs);
    return object;
}

std::optional<ProductionRecord> ProductionRecord::FromJson(const QJsonObject& object) {
    ProductionRecord record;
    // A key that is missing or holds no string reads as an empty text, so a line without some
    // column still loads. This holds for `result` too, which then loses its default "ok".
    for (const TextField& field : kTextFields)
        record.*field.member = object[field.key].toString().toStdString();
    if (record.uuid.empty() || record.recordedAt.empty())
        return std::nullopt;
    // Null or a missing key leaves the number unknown instead of making it 0.
    for (const NumberField& field : kNumberFields)
        if (object[field.key].isDouble())
            record.*field.member = object[field.key].toInteger();
    record.eolBefore = object["eol_before"].toObject();
    record.eolAfter = object["eol_after"].toObject();
    record.troubleCodes = object["trouble_codes"].toObject();
    if (object["message_number"].isDouble())
        record.messageNumber = object["message_number"].toInt();
    record.durationMs = object["duration_ms"].toInteger();
    return record;
}

} // namespace platform
