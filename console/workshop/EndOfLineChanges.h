#pragma once

#include "console/workshop/EndOfLineFields.h"

#include <QJsonObject>

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// The file of end-of-line changes that `eol write` takes: one JSON object of fields. It is
// small by nature, so anything past the bound is refused before it is parsed, and a key given
// twice is refused rather than letting the last one win unseen.
class EndOfLineChanges {
public:
    static constexpr std::size_t kMaxBytes = 64 * 1024;

    // The object in `path`; raises EEndOfLineField "<file>, line <n>: <reason>".
    static QJsonObject Read(const std::string& path);
    // The same for bytes already read; `file` names them in the error.
    static QJsonObject Parse(std::string_view bytes, const std::string& file);
};

} // namespace console
