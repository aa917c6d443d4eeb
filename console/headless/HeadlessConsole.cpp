#include "console/headless/HeadlessConsole.h"

#include "console/calibration/DeviceFileNames.h"
#include "console/headless/CommandError.h"
#include "console/headless/EndOfLineFields.h"
#include "console/headless/HeadlessRun.h"
#include "console/link/ComPort.h"
#include "console/messages/AddedMessages.h"
#include "console/live/BuildConsolePacket.h"
#include "console/live/CAcquisizioneTh.h"
#include "console/live/ConsoleDevice.h"
#include "console/messages/MessageNumbers.h"
#include "console/live/PacchettoCons.h"
#include "console/messages/PortOpenDetail.h"
#include "console/shell/ConsoleSettings.h"
#include "console/shell/LoadMessages.h"
#include "console/workshop/DiagnosticExchange.h"
#include "console/workshop/EndOfLineExchange.h"
#include "console/workshop/EndOfLineScales.h"
#include "console/workshop/TroubleCodes.h"
#include "platform/files/Files.h"
#include "platform/production/ProductionLog.h"
#include "platform/production/ProductionNotice.h"
#include "platform/production/ProductionStore.h"
#include "platform/production/RecordQueue.h"
#include "platform/serial/PortNames.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace console {

using namespace platform;

namespace {

using Kind = HeadlessCommand::Kind;

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QJsonValue PathOrNull(const std::string& path) {
    return path.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(Q(path));
}

const char* PageKey(DiagnosiPage page) {
    switch (page) {
    case DiagnosiPage::Sensori:
        return "sensors";
    case DiagnosiPage::Attuatori:
        return "actuators";
    case DiagnosiPage::Iniezione:
        return "injection";
    case DiagnosiPage::Accensione:
        break;
    }
    return "ignition";
}

int PageMessage(DiagnosiPage page) {
    switch (page) {
    case DiagnosiPage::Sensori:
        return Msg::Sensors;
    case DiagnosiPage::Attuatori:
        return Msg::Actuators;
    case DiagnosiPage::Iniezione:
        return Msg::Injection;
    case DiagnosiPage::Accensione:
        break;
    }
    return Msg::Ignition;
}

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CommandError::Unusable("cannot read " + path + ": " + std::strerror(errno));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder a recording goes into, made with its parents when it is missing.
std::string RecordingFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !FolderExists(folder))
        throw CommandError::Unusable("cannot make the folder " + folder + ": " +
                                     (error ? error.message() : std::strerror(ENOTDIR)));
    return std::filesystem::absolute(folder).lexically_normal().string();
}

} // namespace

HeadlessConsole::HeadlessConsole(const ShellOptions& options, std::ostream& out, std::ostream& err)
    : options_(options), out_(out), err_(err) {}

HeadlessConsole::~HeadlessConsole() = default;

int HeadlessConsole::Run() {
    result_["command"] = Q(options_.command->name);
    try {
        if (options_.command->kind == Kind::History)
            return History();
        Prepare();
        switch (options_.command->kind) {
        case Kind::Identify:
            Identify();
            break;
        case Kind::Diagnostics:
            Diagnostics();
            break;
        case Kind::EndOfLineRead:
            EndOfLineRead();
            break;
        case Kind::EndOfLineWrite:
            EndOfLineWrite();
            break;
        case Kind::Live:
            Stream(false);
            break;
        case Kind::Record:
            Stream(true);
            break;
        case Kind::History:
            break;
        }
    } catch (const CommandError& error) {
        WriteRecord(&error);
        PrintResult(false, &error);
        return error.Status();
    } catch (const std::exception& error) {
        // A file the command needs that cannot be read or used.
        const CommandError unusable = CommandError::Unusable(error.what());
        WriteRecord(&unusable);
        PrintResult(false, &unusable);
        return unusable.Status();
    }
    WriteRecord(nullptr);
    PrintResult(true, nullptr);
    return 0;
}

NoticeTexts HeadlessConsole::ProductionTexts() const {
    return {Text(AddedMessage::ProductionRecordQueued),
            Text(AddedMessage::ProductionRecordsWaiting), Text(AddedMessage::ProductionRecordLost),
            Text(AddedMessage::ProductionRecordsSent)};
}

void HeadlessConsole::BeginRecord(const std::string& operation) {
    record_ = ProductionRecord::Begin("dravina", operation);
    record_->portDevice = PortNames::Resolve(serial_.portName).value_or(serial_.portName);
}

void HeadlessConsole::WriteRecord(const CommandError* error) {
    if (!record_)
        return;
    record_->Finish();
    if (error)
        record_->Failed(error->Message() < 0 ? std::nullopt : std::optional(error->Message()),
                        error->Message() < 0 ? error->Detail()
                                             : Text(error->Message()) + error->Detail());
    ProductionLog log(ProductionSettings::Load(options_.recordDb));
    const ProductionLog::Outcome outcome = log.Write(*record_);
    for (const std::string& line : ProductionNotice(*record_, outcome, ProductionTexts()))
        err_ << "dravina " << options_.command->name << ": " << line << "\n";
    static constexpr const char* kKept[] = {"stored", "queued", "lost"};
    QJsonObject kept{{"uuid", Q(record_->uuid)},
                     {"kept", kKept[static_cast<int>(outcome.kept)]},
                     {"waiting", outcome.waiting},
                     {"sent_from_queue", outcome.sentFromQueue}};
    if (!outcome.reason.empty())
        kept["reason"] = Q(outcome.reason);
    result_["production_record"] = kept;
}

void HeadlessConsole::Prepare() {
    startFolder_ = CurrentFolder();

    std::string messageFile = options_.messages;
    if (messageFile.empty()) {
        const std::string installed = InstalledDataFolder();
        messageFile =
            installed.empty() ? startFolder_ + "/English.dvl" : installed + "/English.dvl";
    }
    try {
        if (!LoadConsoleMessages(messageFile, messages_))
            throw CommandError::Unusable("no message file " + messageFile +
                                         " (give one with --messages FILE)");
    } catch (const CommandError&) {
        throw;
    } catch (const std::exception& error) {
        throw CommandError::Unusable(messageFile + ": " + error.what());
    }

    // The settings as the window would read them; a command never writes them.
    SettingsFields fields;
    try {
        ConsoleSettings settings;
        settings.OpenForReading(startFolder_);
        settings.ReadSettings(fields);
    } catch (const std::exception& error) {
        throw CommandError::Unusable(ConsoleSettings::PathIn(startFolder_) + ": " + error.what());
    }
    serial_ = fields.SerialSettings;
    deviceFile_ = options_.device.empty() ? fields.ConsoleDeviceFile : options_.device;

    if (!options_.device.empty() && !FileExists(options_.device))
        throw CommandError::Unusable(
            "cannot use the console device file " + options_.device + ": " +
            (FolderExists(options_.device) ? "it is a folder" : "there is no such file"));
    if (!deviceFile_.empty() && FileExists(deviceFile_))
        UseDevice(deviceFile_);
    result_["port"] = Q(serial_.portName);
    result_["device"] = PathOrNull(PortNames::Resolve(serial_.portName).value_or(""));
}

void HeadlessConsole::UseDevice(const std::string& path) {
    deviceFile_ = path;
    device_ = std::make_unique<ConsoleDevice>(ConsoleDevice::Load(path));
    // As the window does when it opens the device: the file's serial row stands in for settings
    // that give no port.
    if (serial_.portName.empty() || serial_.baudRate < 4800)
        device_->Serial().ApplyTo(serial_);
}

std::string HeadlessConsole::Text(int message) const {
    if (message < messages_.Count() && !messages_.At(message).empty())
        return messages_.At(message);
    for (const MessageText& added : AddedMessageTexts())
        if (added.number == message)
            return std::string(added.english);
    return "message " + std::to_string(message);
}

void HeadlessConsole::Row(const std::string& label, const std::string& value) {
    text_ += Padded(label + ":", 28) + " " + value + "\n";
}

std::string HeadlessConsole::PortLine() const {
    const std::string device = PortNames::Resolve(serial_.portName).value_or("no device");
    return "port " + serial_.portName + (device == serial_.portName ? "" : " (" + device + ")") +
           ", " + std::to_string(serial_.baudRate) + " baud";
}

void HeadlessConsole::LinkFailed(int message, const std::string& detail) const {
    throw CommandError::Link(message, detail);
}

EcuIdentity HeadlessConsole::ReadIdentity() {
    EcuIdentity ecu;
    const EcuIdentity::Result read = ecu.Read(serial_);
    if (record_) {
        record_->ecuCodeD = ecu.calibrationCode;
        record_->ecuCodeQ = ecu.consoleCode;
        record_->ecuCodeV = ecu.codeV;
    }
    switch (read) {
    case EcuIdentity::Result::PortFailed: {
        const std::string detail = PortOpenDetail(ecu.portError, messages_);
        LinkFailed(Msg::CannotOpenSerialPort, detail.empty() ? "" : "\n" + detail);
    }
    case EcuIdentity::Result::NoAnswer:
        LinkFailed(Msg::EcuAnswersWrongly);
    case EcuIdentity::Result::QueryFailed:
        LinkFailed(Msg::EcuNotIdentified);
    case EcuIdentity::Result::Read:
        break;
    }
    return ecu;
}

std::string HeadlessConsole::DeviceFileFor(const EcuIdentity& ecu) const {
    if (!deviceFile_.empty() && FileExists(deviceFile_)) {
        try {
            if (ParseConsoleFileName(deviceFile_).code == ecu.consoleCode)
                return deviceFile_;
        } catch (const EZirIzi&) {
            // A name without a code: look for the ECU's own file.
        }
    }
    return FindConsoleDeviceFile(CurrentFolder(), ecu.consoleCode, deviceFile_).value_or("");
}

std::unique_ptr<ComPort> HeadlessConsole::OpenChecked() {
    auto port = std::make_unique<ComPort>(serial_);
    if (port->Status() != 0) {
        const std::string detail = PortOpenDetail(port->OpenError(), messages_);
        LinkFailed(Msg::CannotOpenSerialPort, detail.empty() ? "" : "\n" + detail);
    }
    if (!port->Ping())
        LinkFailed(Msg::EcuAnswersWrongly);
    return port;
}

void HeadlessConsole::Identify() {
    BeginRecord("identify");
    const EcuIdentity ecu = ReadIdentity();
    result_["calibration_code"] = Q(ecu.calibrationCode);
    result_["console_code"] = Q(ecu.consoleCode);
    result_["third_code"] = Q(ecu.codeV);
    Row(Text(Msg::CalibrationCode), ecu.calibrationCode);
    Row(Text(Msg::ConsoleCode), ecu.consoleCode);
    Row(Text(Msg::ThirdCode), ecu.codeV);
    const std::string file = DeviceFileFor(ecu);
    result_["console_device_file"] = PathOrNull(file);
    if (file.empty())
        text_ += Text(Msg::NoDeviceFileForCode) + " " + CurrentFolder() + "\n";
    else
        Row(Text(Msg::ConsoleDeviceFile), file);
}

void HeadlessConsole::Diagnostics() {
    if (options_.clear)
        BeginRecord("trouble_codes_clear");
    const std::unique_ptr<ComPort> port = OpenChecked();
    auto show = [this](const TroubleFlags& flags, const char* key) {
        QJsonArray codes;
        text_ += Padded(Text(Msg::CodeHeader), 8) + Padded(Text(Msg::StateHeader), 7) +
                 Text(Msg::DescriptionHeader) + "\n";
        std::optional<DiagnosiPage> page;
        for (const TroubleCode& code : TroubleCodeTable()) {
            const char* state = FlagBitSet(flags, code.flagBit) ? "ERROR" : "OK";
            if (page != code.page) {
                page = code.page;
                text_ += Text(PageMessage(code.page)) + "\n";
            }
            text_ += Padded(code.code, 8) + Padded(state, 7) + Text(code.description) + "\n";
            codes.append(QJsonObject{{"page", PageKey(code.page)},
                                     {"code", code.code},
                                     {"state", state},
                                     {"description", Q(Text(code.description))}});
        }
        result_[key] = codes;
    };
    const auto flags = DiagnosticExchange::ReadFlags(*port);
    if (!flags)
        LinkFailed(Msg::EcuSilentWindowWillClose);
    show(*flags, "codes");
    if (!options_.clear)
        return;
    if (!DiagnosticExchange::Clear(*port))
        LinkFailed(Msg::EcuSilentWindowWillClose);
    result_["cleared"] = true;
    const auto after = DiagnosticExchange::ReadFlags(*port);
    if (!after)
        LinkFailed(Msg::EcuSilentWindowWillClose);
    text_ += "\n" + Text(Msg::CodesClearedReadAgain) + "\n";
    show(*after, "codes_after_clear");
}

void HeadlessConsole::EndOfLineRead() {
    const std::unique_ptr<ComPort> port = OpenChecked();
    const auto block = EndOfLineExchange::ReadBlock(*port);
    if (!block)
        LinkFailed(Msg::EcuSilentWindowWillClose);
    const auto minutes = EndOfLineExchange::ReadHourMeter(*port);
    if (!minutes)
        LinkFailed(Msg::EcuSilentWindowWillClose);
    result_["fields"] = EndOfLineFields::ToJson(*block);
    const EndOfLineScales::HourMeter hours = EndOfLineScales::HourMeterText(*minutes);
    result_["hour_meter"] = QJsonObject{{"minutes", static_cast<qint64>(*minutes)},
                                        {"hours_text", Q(hours.hours)},
                                        {"minutes_text", Q(hours.minutes)}};
    for (const auto& [label, value] : EndOfLineFields::ToText(*block, messages_))
        Row(label, value);
    Row(Text(Msg::HourMeter), hours.hours + " HH " + hours.minutes + " MM");
}

void HeadlessConsole::EndOfLineWrite() {
    const std::string& file = options_.command->file;
    const std::string bytes = ReadWholeFile(file);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw CommandError::Unusable(file +
                                     ": not JSON: " + parseError.errorString().toStdString() +
                                     " at byte " + std::to_string(parseError.offset));
    if (!document.isObject())
        throw CommandError::Unusable(file + ": wants one JSON object of end-of-line fields");
    const QJsonObject changes = document.object();
    // Every value is checked before the ECU is asked for anything.
    EndOfLineBlock scratch;
    EndOfLineFields::Apply(changes, messages_, scratch);

    BeginRecord("eol_write");
    const std::unique_ptr<ComPort> port = OpenChecked();
    const auto before = EndOfLineExchange::ReadBlock(*port);
    if (!before)
        LinkFailed(Msg::EcuSilentWindowWillClose);
    result_["before"] = EndOfLineFields::ToJson(*before);
    record_->eolBefore = result_["before"].toObject();
    record_->frameNumber = before->frameNumber;
    record_->engineNumber = before->engineNumber;
    EndOfLineBlock written = *before;
    QJsonArray limitedJson;
    for (const auto& limited : EndOfLineFields::Apply(changes, messages_, written)) {
        err_ << Text(Msg::KeptWithinLimits) << " " << limited.label << " " << limited.given
             << " -> " << limited.written << "\n";
        limitedJson.append(QJsonObject{{"field", Q(limited.label)},
                                       {"given", Q(limited.given)},
                                       {"written", Q(limited.written)}});
    }
    result_["kept_within_limits"] = limitedJson;
    QJsonArray changed;
    for (const std::string& key : EndOfLineFields::Differences(*before, written))
        changed.append(Q(key));
    result_["changed"] = changed;
    result_["written"] = EndOfLineFields::ToJson(written);

    if (!EndOfLineExchange::WriteBlock(*port, written.Encode()))
        LinkFailed(Msg::EcuSilentWindowWillClose);
    // The ECU took it: what was sent stands as the after until it tells what it kept.
    record_->eolAfter = result_["written"].toObject();
    record_->frameNumber = written.frameNumber;
    record_->engineNumber = written.engineNumber;
    const auto readBack = EndOfLineExchange::ReadBlock(*port);
    if (!readBack)
        LinkFailed(Msg::EcuSilentWindowWillClose);
    result_["read_back"] = EndOfLineFields::ToJson(*readBack);
    record_->eolAfter = result_["read_back"].toObject();
    record_->frameNumber = readBack->frameNumber;
    record_->engineNumber = readBack->engineNumber;
    for (const auto& [label, value] : EndOfLineFields::ToText(*readBack, messages_))
        Row(label, value);
    if (const auto differ = EndOfLineFields::Differences(written, *readBack); !differ.empty()) {
        std::string names;
        for (const std::string& key : differ)
            names += (names.empty() ? " " : ", ") + EndOfLineFields::Label(key, messages_);
        LinkFailed(Msg::ReadBackDiffers, names);
    }
}

void HeadlessConsole::Stream(bool record) {
    std::string path = options_.device;
    if (path.empty()) {
        const EcuIdentity ecu = ReadIdentity();
        path = DeviceFileFor(ecu);
        if (path.empty())
            throw CommandError::Unusable(Text(Msg::NoDeviceFileForCode) + " " + CurrentFolder() +
                                         ": " + ecu.consoleCode);
        if (path != deviceFile_ || !device_)
            UseDevice(path);
    }
    device_->CheckLoaded();
    const std::unique_ptr<PacchettoCons> packet = BuildConsolePacket(*device_);
    if (!packet)
        throw CommandError::Unusable(Text(Msg::CannotUseDeviceFile) + FileNamePart(path));
    const std::string folder =
        record && !options_.folder.empty() ? RecordingFolder(options_.folder) : std::string();
    result_["console_device_file"] = Q(path);

    HeadlessRun report(record ? HeadlessRun::Mode::Record : HeadlessRun::Mode::Live, *packet,
                       options_.json, out_);
    result_["quantities"] = report.QuantitiesJson();
    if (options_.json && !record) {
        // The frames follow as they come, inside the one document.
        std::string head = QJsonDocument(result_).toJson(QJsonDocument::Compact).toStdString();
        head.pop_back();
        out_ << head << ",\"frames\":[" << std::flush;
        result_ = QJsonObject();
        headPrinted_ = true;
    }
    HeadlessRun::Outcome outcome;
    {
        std::atomic<std::uint32_t> tickCount{0}, averageTickCount{0};
        AcquisizioneTh run(startFolder_, messages_, path, averageTickCount, tickCount, *packet,
                           report, serial_, report.UiBridge());
        if (!folder.empty())
            run.RecordInto(folder);
        outcome = report.Run(run, tickCount, averageTickCount, options_.seconds);
    }
    result_["frames_accepted"] = outcome.framesAccepted;
    result_["bad_checksums"] = outcome.badChecksums;
    result_["stopped_on_request"] = outcome.stoppedBySignal;
    if (record) {
        result_["tut"] = PathOrNull(outcome.tutPath);
        result_["med"] = PathOrNull(outcome.medPath);
        Row(Text(Msg::File), outcome.tutPath);
        Row(Text(Msg::File), outcome.medPath);
    }
    Row(Text(Msg::FramesAccepted), std::to_string(outcome.framesAccepted));
    Row(Text(Msg::Errors) + " " + Text(Msg::Checksum), std::to_string(outcome.badChecksums));
    if (outcome.stoppedBySignal)
        text_ += Text(Msg::StoppedOnRequest) + "\n";
    if (outcome.errorMessage)
        LinkFailed(*outcome.errorMessage, outcome.errorDetail);
    if (!outcome.failedPath.empty())
        throw CommandError::Unusable(Text(AddedMessage::RecordingStopped) + outcome.failedPath +
                                     ": " + std::strerror(outcome.failedError));
    if (record && outcome.tutPath.empty())
        LinkFailed(-1, "no frame came to record");
}

namespace {

// A CSV field as RFC 4180 writes it.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string JsonText(const QJsonValue& value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isDouble())
        return std::to_string(value.toInteger());
    return value.toString().toStdString();
}

} // namespace

int HeadlessConsole::History() {
    const ProductionSettings settings = ProductionSettings::Load(options_.recordDb);
    auto failed = [this](int status, const std::string& text) {
        err_ << "dravina history: " << text << "\n";
        if (options_.json)
            out_ << QJsonDocument(QJsonObject{{"command", "history"},
                                              {"ok", false},
                                              {"status", status},
                                              {"error", QJsonObject{{"text", Q(text)}}}})
                        .toJson(QJsonDocument::Indented)
                        .toStdString();
        return status;
    };
    if (!settings.error.empty())
        return failed(CommandError::kUnusable, settings.error);

    const ProductionStore::Filter filter{options_.engine, options_.frame, options_.since};
    const auto& columns = ProductionRecord::Columns();
    std::size_t count = 0;
    bool headOut = false;
    try {
        ProductionStore store(settings.store);
        store.Migrate();
        if (options_.json) {
            // Streamed: a million records are never held at once.
            QJsonObject head{{"command", "history"}, {"store", Q(settings.store.Shown())}};
            std::string text = QJsonDocument(head).toJson(QJsonDocument::Compact).toStdString();
            text.pop_back();
            out_ << text << ",\"records\":[";
        } else if (options_.csv) {
            for (std::size_t i = 0; i < columns.size(); ++i)
                out_ << (i ? "," : "") << columns[i];
            out_ << "\r\n";
        } else {
            out_ << Padded("recorded_at (UTC)", 25) << Padded("operation", 20)
                 << Padded("result", 12) << Padded("engine", 22) << Padded("frame", 22)
                 << Padded("station", 16) << "program\n";
        }
        headOut = true;
        store.History(filter, [&](const ProductionRecord& record) {
            // The text listing needs no JSON of the record.
            const QJsonObject json =
                options_.json || options_.csv ? record.ToJson() : QJsonObject();
            if (options_.json) {
                out_ << (count ? ",\n" : "\n")
                     << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
            } else if (options_.csv) {
                for (std::size_t i = 0; i < columns.size(); ++i)
                    out_ << (i ? "," : "") << CsvField(JsonText(json[Q(columns[i])]));
                out_ << "\r\n";
            } else {
                std::string what = record.program + " " + record.programVersion;
                if (!record.programFile.empty())
                    what += ", " + FileNamePart(record.programFile) + " " + record.cpu;
                if (!record.failureText.empty())
                    what += ": " + record.failureText;
                // A download that did not succeed: what it left in the flash.
                if (!record.flashState.empty() && record.result != "ok") {
                    what += " [flash " + record.flashState;
                    if (record.blocksDone && record.blocksTotal && record.flashState != "untouched")
                        what += ", " + std::to_string(*record.blocksDone) + " of " +
                                std::to_string(*record.blocksTotal) + " blocks";
                    what += "]";
                }
                // One line a record, whatever the failure's text holds.
                std::replace(what.begin(), what.end(), '\n', ' ');
                out_ << Padded(record.recordedAt, 25) << Padded(record.operation, 20)
                     << Padded(record.result, 12) << Padded(record.engineNumber, 22)
                     << Padded(record.frameNumber, 22) << Padded(record.station, 16) << what
                     << "\n";
            }
            ++count;
        });
    } catch (const std::exception& error) {
        if (!headOut || !options_.json)
            return failed(CommandError::kLinkFailed, error.what());
        err_ << "dravina history: " << error.what() << "\n";
        out_ << "\n],\"count\":" << count << ",\"ok\":false,\"status\":1,\"error\":"
             << QJsonDocument(QJsonObject{{"text", Q(error.what())}})
                    .toJson(QJsonDocument::Compact)
                    .toStdString()
             << "}\n"
             << std::flush;
        return CommandError::kLinkFailed;
    }
    if (options_.json)
        out_ << "\n],\"count\":" << count << ",\"ok\":true}\n";
    out_ << std::flush;
    const int waiting = RecordQueue(settings.queuePath).Count();
    if (waiting > 0)
        err_ << "dravina history: " << Text(AddedMessage::ProductionRecordsWaiting) << " "
             << waiting << " (" << settings.queuePath << ")\n";
    return 0;
}

void HeadlessConsole::PrintResult(bool ok, const CommandError* error) {
    if (error) {
        std::string text =
            error->Message() < 0 ? error->Detail() : Text(error->Message()) + error->Detail();
        err_ << "dravina " << options_.command->name << ": " << text << "\n";
        if (error->Status() == CommandError::kLinkFailed)
            err_ << PortLine() << "\n";
        QJsonObject e{{"text", Q(text)}};
        e["message"] =
            error->Message() < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(error->Message());
        result_["error"] = e;
        result_["status"] = error->Status();
    }
    result_["ok"] = ok;
    if (!options_.json) {
        out_ << text_ << std::flush;
        return;
    }
    std::string document = QJsonDocument(result_).toJson(QJsonDocument::Indented).toStdString();
    if (headPrinted_) {
        // The rest of the document the frames went into.
        document = QJsonDocument(result_).toJson(QJsonDocument::Compact).toStdString();
        document.erase(0, 1);
        out_ << "\n]" << (document.size() > 1 ? "," : "") << document << "\n" << std::flush;
        return;
    }
    out_ << document << std::flush;
}

} // namespace console
