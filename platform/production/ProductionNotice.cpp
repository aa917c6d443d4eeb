/*
 * Puts what became of a record into words: ProductionNotice makes the full list of lines, and
 * ProductionStatus sorts those lines into a status bar's panel, tooltip and passing message. The
 * second picks lines by position, so the order in which the first adds them, the reason before the
 * count or the record, must hold.
 */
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
    lines.insert(lines.end(), outcome.notes.begin(), outcome.notes.end());
    return lines;
}

StatusNotice ProductionStatus(const ProductionRecord& record, const ProductionLog::Outcome& outcome,
                              const NoticeTexts& texts) {
    const std::vector<std::string> lines = ProductionNotice(record, outcome, texts);
    StatusNotice notice;
    // Nothing waits, so no panel shows: three records sent and one note pass by as "<sent> 3;
    // <note>".
    if (outcome.kept == Kept::Stored && outcome.waiting == 0) {
        for (const std::string& line : lines)
            notice.passing += (notice.passing.empty() ? "" : "; ") + line;
        return notice;
    }
    notice.panel = true;
    // The first line is the count of records sent or, when none went, the first note.
    notice.passing = outcome.kept == Kept::Stored && !lines.empty() ? lines.front() : "";
    switch (outcome.kept) {
    case Kept::Stored:
        // Stored, while records others queued meanwhile still wait.
        notice.text = notice.tip = texts.waiting + " " + std::to_string(outcome.waiting);
        break;
    case Kept::Queued:
        // How many wait; the reason goes to the tooltip.
        notice.text = lines[1];
        notice.tip = lines[0];
        break;
    case Kept::Lost:
        notice.text = texts.lost;
        notice.tip = lines[0];
        break;
    }
    // The notes were not among the lines picked above by position, so the tooltip gets them here.
    for (const std::string& note : outcome.notes)
        notice.tip += "\n" + note;
    return notice;
}

} // namespace platform
