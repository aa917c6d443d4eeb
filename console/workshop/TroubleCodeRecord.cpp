#include "console/workshop/TroubleCodeRecord.h"

namespace console {

QJsonArray TroubleCodeRecord::InError(const TroubleFlags& flags) {
    QJsonArray codes;
    for (const TroubleCode& code : TroubleCodeTable())
        if (FlagBitSet(flags, code.flagBit))
            codes.append(QString::fromLatin1(code.code));
    return codes;
}

QJsonObject TroubleCodeRecord::Of(const std::optional<TroubleFlags>& read,
                                  const std::optional<TroubleFlags>& afterClear) {
    QJsonObject object;
    if (read)
        object[kRead] = InError(*read);
    if (afterClear)
        object[kAfterClear] = InError(*afterClear);
    return object;
}

} // namespace console
