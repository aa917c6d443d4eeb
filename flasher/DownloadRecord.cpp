#include "flasher/DownloadRecord.h"

#include "flasher/kernels/Kernels.h"
#include "platform/digest/Digest.h"
#include "platform/serial/PortNames.h"

#include <QFileInfo>

namespace flasher {

using namespace platform;

ProductionRecord BeginDownloadRecord(const std::string& path, int cpuCode,
                                     const std::string& portName) {
    ProductionRecord record = ProductionRecord::Begin("fessolt", "download");
    record.programFile = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
    record.programSha256 = Sha256HexOfFile(path);
    record.cpu = cpuCode >= 0 && cpuCode < CpuCount ? KernelFor(cpuCode).name : "";
    record.portDevice = PortNames::Resolve(portName).value_or(portName);
    return record;
}

NoticeTexts DownloadNoticeTexts() {
    return {"The production record waits in the queue: the store did not take it",
            "Production records waiting:", "The production record could not be kept",
            "Production records sent from the queue:"};
}

} // namespace flasher
