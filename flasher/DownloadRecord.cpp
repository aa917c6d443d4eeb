#include "flasher/DownloadRecord.h"

#include "flasher/kernels/Kernels.h"
#include "platform/HexText.h"
#include "platform/digest/Digest.h"
#include "platform/production/OperationRecord.h"
#include "platform/qt/QtText.h"

#include <QFileInfo>

namespace flasher {

using namespace platform;

ProductionRecord BeginDownloadRecord(const std::string& path, const BootKernel& kernel,
                                     const std::string& portName, const EcuNumbers& ecu) {
    ProductionRecord record = BeginRecord(Program::Fessolt, Operation::Download, portName);
    record.programFile = QFileInfo(Q(path)).absoluteFilePath().toStdString();
    record.programSha256 = Sha256HexOfFile(path);
    record.cpu = KernelFor(kernel.CpuCode()).name;
    record.kernelSource = kernel.Origin();
    record.kernelLabel = kernel.Label();
    record.kernelSha256 = kernel.Sha256();
    record.frameNumber = ecu.frame;
    record.engineNumber = ecu.engine;
    return record;
}

void FinishDownloadRecord(ProductionRecord& record, const DownloadOutcome& outcome,
                          bool stopAsked) {
    record.Finish();
    record.flashState = DownloadOutcome::StateName(outcome.flash);
    record.blocksDone = outcome.blocksDone;
    record.blocksTotal = outcome.blocksToDo;
    if (outcome.failedBlock)
        record.failedBlockAddress = *outcome.failedBlock;
    if (outcome.imageCrc32)
        record.imageCrc32 = HexDigits(*outcome.imageCrc32, 8);
    // A stop that came after the kernel confirmed the end changed nothing.
    if (outcome.ending == DownloadOutcome::Ending::Programmed)
        return;
    std::optional<int> message;
    if (outcome.message)
        message = static_cast<int>(*outcome.message);
    const bool interrupted = stopAsked || outcome.ending == DownloadOutcome::Ending::Interrupted;
    record.Failed(message, outcome.text, interrupted ? "interrupted" : "failed", outcome.detail);
}

NoticeTexts DownloadNoticeTexts() {
    return {"The production record waits in the queue: the store did not take it",
            "Production records waiting:", "The production record could not be kept",
            "Production records sent from the queue:"};
}

} // namespace flasher
