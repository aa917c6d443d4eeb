#pragma once

#include "platform/production/ProductionNotice.h"
#include "platform/production/ProductionRecord.h"

#include <string>

namespace flasher {

// The production record of a download: the program file's name and SHA-256, the CPU and the
// port's device, begun now.
platform::ProductionRecord BeginDownloadRecord(const std::string& path, int cpuCode,
                                               const std::string& portName);
// fessolt's words for what became of a record.
platform::NoticeTexts DownloadNoticeTexts();

} // namespace flasher
