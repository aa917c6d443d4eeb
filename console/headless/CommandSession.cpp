#include "console/headless/CommandSession.h"

#include "console/headless/CommandError.h"
#include "console/headless/CommandOutput.h"
#include "console/link/ComPort.h"
#include "console/live/ConsoleDevice.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/Text.h"
#include "console/shell/ConsoleSettings.h"
#include "console/shell/DeviceFileQuestion.h"
#include "console/shell/LoadMessages.h"
#include "console/shell/ShellOptions.h"
#include "console/workshop/WorkshopPort.h"
#include "platform/files/Files.h"
#include "platform/production/OperationRecord.h"
#include "platform/production/ProductionLog.h"
#include "platform/production/ProductionSettings.h"
#include "platform/serial/PortNames.h"

#include <QJsonObject>

namespace console {

using namespace platform;

CommandSession::CommandSession(const ShellOptions& options, CommandOutput& output)
    : options_(options), output_(output) {}

CommandSession::~CommandSession() = default;

std::string CommandSession::Text(int message) const {
    return console::Text(messages_, message);
}

void CommandSession::LoadMessages(const ShellOptions& options, const std::string& startFolder,
                                  MessageList& messages) {
    std::string messageFile = options.messages;
    if (messageFile.empty()) {
        const std::string installed = InstalledDataFolder();
        messageFile = installed.empty() ? startFolder + "/English.dvl" : installed + "/English.dvl";
    }
    try {
        if (!LoadConsoleMessages(messageFile, messages))
            throw CommandError::Unusable("no message file " + messageFile +
                                         " (give one with --messages FILE)");
        // A file without all the original messages is reported by the gap it has, as the
        // window reports it, before any of its texts is needed.
        const int lastOriginal = Msg::kFirstAdded - 1;
        messages.At(lastOriginal);
    } catch (const CommandError&) {
        throw;
    } catch (const std::exception& error) {
        throw CommandError::Unusable(messageFile + ": " + error.what());
    }
}

void CommandSession::Prepare() {
    startFolder_ = CurrentFolder();

    LoadMessages(options_, startFolder_, messages_);

    // The settings as the window would read them; a command never writes them.
    try {
        ConsoleSettings settings;
        settings.OpenForReading(startFolder_);
        settings.ReadSettings(fields_);
    } catch (const std::exception& error) {
        throw CommandError::Unusable(ConsoleSettings::PathIn(startFolder_) + ": " + error.what());
    }
    if (!options_.device.empty())
        fields_.ConsoleDeviceFile = options_.device;

    if (!options_.device.empty() && !FileExists(options_.device))
        throw CommandError::Unusable(
            "cannot use the console device file " + options_.device + ": " +
            (FolderExists(options_.device) ? "it is a folder" : "there is no such file"));
    if (!fields_.ConsoleDeviceFile.empty() && FileExists(fields_.ConsoleDeviceFile))
        UseDevice(fields_.ConsoleDeviceFile);
    const std::string& port = fields_.SerialSettings.portName;
    output_.Result()["port"] = CommandOutput::JsonText(port);
    output_.Result()["device"] = CommandOutput::JsonPath(PortNames::Resolve(port).value_or(""));
}

void CommandSession::UseDevice(const std::string& path) {
    device_ = start_.Use(path);
}

EcuIdentity CommandSession::ReadIdentity() {
    const ConsoleStart::Identification identification = start_.IdentifyEcu();
    if (record_) {
        record_->ecuCodeD = identification.ecu.calibrationCode;
        record_->ecuCodeQ = identification.ecu.consoleCode;
        record_->ecuCodeV = identification.ecu.codeV;
    }
    if (identification.failure)
        throw CommandError::Link(*identification.failure);
    return identification.ecu;
}

std::string CommandSession::DeviceFileFor(const EcuIdentity& ecu) {
    NoDeviceFileQuestion nobody;
    const ConsoleStart::Outcome outcome = start_.ConnectEcu(ecu, {}, nobody);
    return outcome.result == ConsoleStart::Outcome::Result::Ready ? outcome.deviceFile
                                                                  : std::string();
}

std::unique_ptr<ComPort> CommandSession::OpenChecked() {
    WorkshopPort opened = WorkshopPort::Open(fields_.SerialSettings, messages_);
    if (opened.failure)
        throw CommandError::Link(*opened.failure);
    return std::move(opened.port);
}

NoticeTexts CommandSession::ProductionTexts() const {
    return {Text(AddedMessage::ProductionRecordQueued),
            Text(AddedMessage::ProductionRecordsWaiting), Text(AddedMessage::ProductionRecordLost),
            Text(AddedMessage::ProductionRecordsSent)};
}

void CommandSession::BeginRecord(Operation operation) {
    record_ = platform::BeginRecord(Program::Dravina, operation, fields_.SerialSettings.portName);
    // What became of the start is told with the end, which the same store or queue takes.
    log_ = std::make_unique<ProductionLog>(ProductionSettings::Load(options_.recordDb));
    log_->Write(*record_);
}

bool CommandSession::WriteRecord(const CommandError* error) {
    if (!record_)
        return true;
    record_->Finish();
    if (error)
        record_->Failed(error->HasMessage() ? std::optional(error->Message()) : std::nullopt,
                        error->TextIn(messages_),
                        error->WasInterrupted() ? "interrupted" : "failed");
    const ProductionLog::Outcome outcome = log_->Write(*record_);
    for (const std::string& line : ProductionNotice(*record_, outcome, ProductionTexts()))
        output_.Say(line);
    static constexpr const char* kKept[] = {"stored", "queued", "lost"};
    QJsonObject kept{{"uuid", CommandOutput::JsonText(record_->uuid)},
                     {"kept", kKept[static_cast<int>(outcome.kept)]},
                     {"waiting", outcome.waiting},
                     {"sent_from_queue", outcome.sentFromQueue}};
    if (!outcome.reason.empty())
        kept["reason"] = CommandOutput::JsonText(outcome.reason);
    output_.Result()["production_record"] = kept;
    return outcome.kept != ProductionLog::Outcome::Kept::Lost;
}

std::string CommandSession::PortLine() const {
    const SerialSettings& serial = fields_.SerialSettings;
    const std::string device = PortNames::Resolve(serial.portName).value_or("no device");
    return "port " + serial.portName + (device == serial.portName ? "" : " (" + device + ")") +
           ", " + std::to_string(serial.baudRate) + " baud";
}

int CommandSession::Finish(const CommandError* error) {
    const bool kept = WriteRecord(error);
    if (error) {
        output_.Fail(*error, error->TextIn(messages_));
        if (error->Status() == CommandError::kLinkFailed)
            output_.Err() << PortLine() << "\n";
        return output_.Finish();
    }
    if (kept)
        return output_.Finish();
    // Done, but nothing tells of it: a station must not count that as a success.
    const std::string text = Text(AddedMessage::ProductionRecordLost);
    output_.Fail(CommandError(kRecordLost, MessageFailure(MessageFailure::kNoMessage, text)), text,
                 false);
    return output_.Finish();
}

} // namespace console
