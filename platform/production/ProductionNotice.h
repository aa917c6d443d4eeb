#pragma once

#include "platform/production/ProductionLog.h"

#include <string>
#include <vector>

namespace platform {

// A program's own words for what became of a production record.
struct NoticeTexts {
    // Followed by ": " and the reason.
    std::string queued;
    // Followed by " " and a count.
    std::string waiting;
    // Followed by ": " and the reason.
    std::string lost;
    // Followed by " " and a count.
    std::string sent;
};

// What a person is told of a production record: nothing when the store took it and nothing
// waited; else why it waits and how many do, or that it could not be kept (with the record
// itself, so that it is at least on the screen or in the log), or how many waiting ones went.
std::vector<std::string> ProductionNotice(const ProductionRecord& record,
                                          const ProductionLog::Outcome& outcome,
                                          const NoticeTexts& texts);

// What a window's status bar shows of it: a lasting panel while records wait, or one was
// lost (its short text, and the whole notice for its tooltip); else no panel, and a passing
// message when waiting ones went.
struct StatusNotice {
    bool panel = false;
    std::string text;
    std::string tip;
    std::string passing;
};
StatusNotice ProductionStatus(const ProductionRecord& record, const ProductionLog::Outcome& outcome,
                              const NoticeTexts& texts);

} // namespace platform
