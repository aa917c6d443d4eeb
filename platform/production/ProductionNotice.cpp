#include "platform/production/ProductionNotice.h"

#include <QJsonDocument>

namespace platform {

using Kept = ProductionLog::Outcome::Kept;

std::vector<std::string> ProductionNotice(const ProductionRecord& record,
                                          const ProductionLog::Outcome& outcome,
                                          const NoticeTexts& texts) {
    std::vector<std::string> lines;
    switch (outcome.kept) {
    case Kept::Stored:
        if (outcome.sentFromQueue > 0)
            lines.push_back(texts.sent + " " + std::to_string(outcome.sentFromQueue));
        break;
    case Kept::Queued:
        lines.push_back(texts.queued + ": " + outcome.reason);
        lines.push_back(texts.waiting + " " + std::to_string(outcome.waiting));
        break;
    case Kept::Lost:
        lines.push_back(texts.lost + ": " + outcome.reason);
        lines.push_back(
            QJsonDocument(record.ToJson()).toJson(QJsonDocument::Compact).toStdString());
        break;
    }
    return lines;
}

} // namespace platform
