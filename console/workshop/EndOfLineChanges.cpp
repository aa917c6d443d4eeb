#include "console/workshop/EndOfLineChanges.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

namespace console {

namespace {

int LineAt(std::string_view bytes, std::size_t offset) {
    offset = std::min(offset, bytes.size());
    return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

[[noreturn]] void Refuse(const std::string& file, int line, const std::string& reason) {
    throw EEndOfLineField(file + ", line " + std::to_string(line) + ": " + reason);
}

QByteArray Bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The key as JSON means it, so "\u0061" and "a" are the same key.
QString KeyText(std::string_view quoted) {
    const QJsonDocument one = QJsonDocument::fromJson("[" + Bytes(quoted) + "]");
    return one.array().isEmpty() ? QString() : one.array().first().toString();
}

// Walks text that already parsed as JSON and refuses the first key an object gives twice.
void RefuseDuplicateKeys(std::string_view bytes, const std::string& file) {
    struct Level {
        bool object;
        bool expectingKey;
        std::set<QString> keys;
    };
    std::vector<Level> levels;
    int line = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        switch (c) {
        case '\n':
            ++line;
            break;
        case '{':
            levels.push_back({true, true, {}});
            break;
        case '[':
            levels.push_back({false, false, {}});
            break;
        case '}':
        case ']':
            if (!levels.empty())
                levels.pop_back();
            break;
        case ':':
            if (!levels.empty())
                levels.back().expectingKey = false;
            break;
        case ',':
            if (!levels.empty() && levels.back().object)
                levels.back().expectingKey = true;
            break;
        case '"': {
            std::size_t end = i + 1;
            while (end < bytes.size() && bytes[end] != '"')
                end += bytes[end] == '\\' ? 2 : 1;
            if (!levels.empty() && levels.back().expectingKey) {
                const QString key = KeyText(bytes.substr(i, end + 1 - i));
                if (!levels.back().keys.insert(key).second)
                    Refuse(file, line, "the key \"" + key.toStdString() + "\" is given twice");
            }
            i = end;
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

QJsonObject EndOfLineChanges::Parse(std::string_view bytes, const std::string& file) {
    if (bytes.size() > kMaxBytes)
        Refuse(file, LineAt(bytes, kMaxBytes),
               "too big: more than " + std::to_string(kMaxBytes) + " bytes");
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(Bytes(bytes), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        Refuse(file, LineAt(bytes, static_cast<std::size_t>(parseError.offset)),
               "not JSON: " + parseError.errorString().toStdString() + " at byte " +
                   std::to_string(parseError.offset));
    if (!document.isObject())
        Refuse(file, 1, "wants one JSON object of end-of-line fields");
    RefuseDuplicateKeys(bytes, file);
    return document.object();
}

QJsonObject EndOfLineChanges::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EEndOfLineField("cannot read " + path + ": " + std::strerror(errno));
    // One byte past the bound is enough to know it is too big; the rest is never read.
    std::string bytes(kMaxBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
        throw EEndOfLineField("cannot read " + path + ": " + std::strerror(errno));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return Parse(bytes, path);
}

} // namespace console
