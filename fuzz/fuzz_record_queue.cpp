// The production queue: RecordQueue::Send hands on every line that is a record and moves every
// other line to the .bad file beside it, so that each line ends up in one of the two and the
// queue is empty after; a record handed on reads back the same from the line it is written as.
#include "FuzzFiles.h"
#include "platform/production/ProductionRecord.h"
#include "platform/production/RecordQueue.h"

#include <QJsonDocument>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::string WholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t NonEmptyLines(const std::string& text) {
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines += end > start ? 1 : 0;
        start = end + 1;
    }
    return lines;
}

QByteArray Line(const ProductionRecord& record) {
    return QJsonDocument(record.ToJson()).toJson(QJsonDocument::Compact);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::WriteFile("queue.jsonl", data, size);
    const std::string bad = path + ".bad";
    ::unlink(bad.c_str());

    RecordQueue queue(path);
    std::vector<ProductionRecord> sent;
    int calls = 0;
    queue.Send([&](const std::vector<ProductionRecord>& records) {
        ++calls;
        sent = records;
    });
    if (calls > 1 || (calls == 1 && sent.empty()))
        std::abort();
    // Every line goes to the store or to .bad; a record's later line (its end) replaces its
    // earlier one (its start), so each record goes once.
    const std::size_t moved = NonEmptyLines(WholeFile(bad));
    if (sent.size() + moved > NonEmptyLines(text) || (calls == 0 && moved != NonEmptyLines(text)))
        std::abort();
    std::set<std::string> uuids;
    for (const ProductionRecord& record : sent)
        if (!uuids.insert(record.uuid).second)
            std::abort();
    if (!WholeFile(path).empty() || queue.Count() != 0)
        std::abort();
    for (const ProductionRecord& record : sent) {
        if (record.uuid.empty() || record.recordedAt.empty())
            std::abort();
        const auto again =
            ProductionRecord::FromJson(QJsonDocument::fromJson(Line(record)).object());
        if (!again || Line(*again) != Line(record))
            std::abort();
    }

    // Nothing is left to send or to move a second time.
    queue.Send([](const std::vector<ProductionRecord>&) { std::abort(); });
    if (NonEmptyLines(WholeFile(bad)) != moved)
        std::abort();
    return 0;
}
