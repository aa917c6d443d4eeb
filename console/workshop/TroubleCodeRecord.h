#pragma once

#include "console/workshop/TroubleCodes.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace console {

// The trouble codes a production record keeps: the codes in error, by their names, as the
// diagnostics read found them ("read") and as the read after a clear found them
// ("after_clear").
struct TroubleCodeRecord {
    static constexpr const char* kRead = "read";
    static constexpr const char* kAfterClear = "after_clear";

    // The codes in error, in the dialog's order.
    static QJsonArray InError(const TroubleFlags& flags);
    // The record's object; a read that did not happen is left out.
    static QJsonObject Of(const std::optional<TroubleFlags>& read,
                          const std::optional<TroubleFlags>& afterClear);
};

} // namespace console
