#pragma once

#include <QJsonObject>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What one operation on an ECU left behind: who did what, where, to which ECU, and how it
// ended. Empty texts are facts not known for this operation.
struct ProductionRecord {
    // Made at the station, so that records sent twice or by several stations stay one each.
    std::string uuid;
    // UTC, "2026-12-24T07:50:12.345Z": sorts as text in every store.
    std::string recordedAt;
    std::string station;
    std::string operatorName;
    std::string program;
    std::string programVersion;
    // "download", "eol_write", "eol_reset", "throttle_min_write", "throttle_max_write",
    // "trouble_codes_clear", "identify".
    std::string operation;
    std::string portDevice;
    std::string ecuCodeD;
    std::string ecuCodeQ;
    std::string ecuCodeV;
    std::string frameNumber;
    std::string engineNumber;
    std::string programFile;
    std::string programSha256;
    std::string cpu;
    // A download's: which boot kernel went over ("built-in" or its file), its S0 label and
    // SHA-256; what the flash holds at the end ("untouched", "erased", "programmed"); of the
    // blocks to program, those the kernel took; the block it did not take; the CRC-32 of the
    // image to program, as 8 hex digits.
    std::string kernelSource;
    std::string kernelLabel;
    std::string kernelSha256;
    std::string flashState;
    std::optional<std::int64_t> blocksDone;
    std::optional<std::int64_t> blocksTotal;
    std::optional<std::int64_t> failedBlockAddress;
    std::string imageCrc32;
    // The end-of-line fields as JSON objects, before and after a write.
    QJsonObject eolBefore;
    QJsonObject eolAfter;
    // The trouble codes in error: "read" those a diagnostics read found, "after_clear" those
    // the read after a clear found; each a list of codes.
    QJsonObject troubleCodes;
    // "started" while the operation runs (a row left so tells of a power cut or a kill), then
    // "ok", "failed" or "interrupted".
    std::string result = "ok";
    std::optional<int> messageNumber;
    std::string failureText;
    // Where and why it failed, when the text alone does not say.
    std::string failureDetail;
    std::int64_t durationMs = 0;

    // When the operation began, for its duration; not kept.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // A record of `operation` by `program` of this version, stamped now, with the user's login
    // name, `started`; the station is the store's setting.
    static ProductionRecord Begin(const std::string& program, const std::string& operation);
    // The time since it began, into durationMs; a started one is `ok` from here on, unless
    // Failed says otherwise.
    void Finish();
    bool Started() const { return result == "started"; }
    // The described message number of the failure, if it has one, and its text.
    void Failed(std::optional<int> message, const std::string& text,
                const std::string& ending = "failed", const std::string& detail = {});

    // The store's columns, in order: the keys of ToJson.
    static const std::vector<std::string>& Columns();
    // Whether a column holds a number (or null), not text.
    static bool IsNumberColumn(const std::string& column);
    // One JSON object, keys as the store's columns: the queue's lines and history's output.
    QJsonObject ToJson() const;
    // False for an object that is no record (no uuid, no time).
    static std::optional<ProductionRecord> FromJson(const QJsonObject& object);
};

} // namespace platform
