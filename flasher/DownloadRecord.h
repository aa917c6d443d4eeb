#pragma once

#include "flasher/DownloadOutcome.h"
#include "flasher/kernels/BootKernel.h"
#include "platform/EcuNumbers.h"
#include "platform/production/ProductionNotice.h"
#include "platform/production/ProductionRecord.h"

#include <string>

namespace flasher {

// The production record of a download, begun now on the port's device: the program file's
// name and SHA-256, the CPU and the kernel sent, and the ECU's numbers as the station gave them.
platform::ProductionRecord BeginDownloadRecord(const std::string& path, const BootKernel& kernel,
                                               const std::string& portName,
                                               const platform::EcuNumbers& ecu);
// Ends it as the download ended: its result (interrupted whenever a stop was asked before the
// flash was programmed), the message and its detail, the flash's state and the blocks
// programmed.
void FinishDownloadRecord(platform::ProductionRecord& record, const DownloadOutcome& outcome,
                          bool stopAsked);
// fessolt's words for what became of a record.
platform::NoticeTexts DownloadNoticeTexts();

} // namespace flasher
