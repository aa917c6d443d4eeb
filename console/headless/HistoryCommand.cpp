#include "console/headless/HistoryCommand.h"

#include "console/headless/CommandError.h"
#include "console/headless/CommandOutput.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/MessageList.h"
#include "console/messages/Text.h"
#include "console/shell/ShellOptions.h"
#include "platform/ControlText.h"
#include "platform/files/Files.h"
#include "platform/production/ProductionRecord.h"
#include "platform/production/ProductionSettings.h"
#include "platform/production/ProductionStore.h"
#include "platform/production/RecordQueue.h"

#include <QJsonDocument>

#include <algorithm>
#include <ostream>
#include <string_view>

namespace console {

using namespace platform;

namespace {

std::string JsonText(const QJsonValue& value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isDouble())
        return std::to_string(value.toInteger());
    return value.toString().toStdString();
}

// A CSV cell that a spreadsheet takes as text: control characters escaped, and a leading
// apostrophe where the first character would start a formula.
std::string CsvCell(const std::string& text) {
    std::string cell = EscapeControls(text);
    if (!cell.empty() && std::string_view("=+-@").find(cell.front()) != std::string_view::npos)
        cell.insert(cell.begin(), '\'');
    return CommandOutput::CsvField(cell);
}

// One line of the text listing, whatever the failure's text holds.
std::string TextLine(const ProductionRecord& record) {
    using Out = CommandOutput;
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
    std::replace(what.begin(), what.end(), '\n', ' ');
    const auto cell = [](const std::string& text, std::size_t width) {
        return Out::Padded(EscapeControls(text), width);
    };
    return cell(record.recordedAt, 25) + cell(record.operation, 20) + cell(record.result, 12) +
           cell(record.engineNumber, 22) + cell(record.frameNumber, 22) + cell(record.station, 16) +
           EscapeControls(what) + "\n";
}

} // namespace

int HistoryCommand::Run(const ShellOptions& options, CommandOutput& output) {
    std::ostream& out = output.Out();
    const ProductionSettings settings = ProductionSettings::Load(options.recordDb);
    auto failed = [&](int status, const std::string& text) {
        output.Fail({status, {MessageFailure::kNoMessage, text}}, text, false);
        return output.Finish();
    };
    if (!settings.error.empty())
        return failed(CommandError::kUnusable, settings.error);

    const ProductionStore::Filter filter{options.engine, options.frame, options.since};
    const auto& columns = ProductionRecord::Columns();
    std::size_t count = 0;
    JsonStream* records = nullptr;
    bool headOut = false;
    try {
        ProductionStore store(settings.store);
        store.Migrate();
        if (options.json) {
            // Streamed: a million records are never held at once.
            output.Result()["store"] = CommandOutput::JsonText(settings.store.Shown());
            records = &output.StreamArray("records");
        } else if (options.csv) {
            for (std::size_t i = 0; i < columns.size(); ++i)
                out << (i ? "," : "") << columns[i];
            out << "\r\n";
        } else {
            using Out = CommandOutput;
            out << Out::Padded("recorded_at (UTC)", 25) << Out::Padded("operation", 20)
                << Out::Padded("result", 12) << Out::Padded("engine", 22)
                << Out::Padded("frame", 22) << Out::Padded("station", 16) << "program\n";
        }
        headOut = true;
        store.History(filter, [&](const ProductionRecord& record) {
            if (records) {
                records->Element(record.ToJson());
            } else if (options.csv) {
                const QJsonObject json = record.ToJson();
                for (std::size_t i = 0; i < columns.size(); ++i)
                    out << (i ? "," : "")
                        << CsvCell(JsonText(json[QString::fromStdString(columns[i])]));
                out << "\r\n";
            } else {
                // The text listing needs no JSON of the record.
                out << TextLine(record);
            }
            ++count;
        });
    } catch (const std::exception& error) {
        if (!headOut || !records)
            return failed(CommandError::kLinkFailed, error.what());
        // The document the records went into ends with the failure.
        output.Say(error.what());
        records->CloseArray();
        records->Member("count", static_cast<qint64>(count));
        records->Member("ok", false);
        records->Member("status", CommandError::kLinkFailed);
        records->Member("error", QJsonObject{{"text", CommandOutput::JsonText(error.what())}});
        records->Close();
        out << std::flush;
        return CommandError::kLinkFailed;
    }
    if (records)
        output.Result()["count"] = static_cast<qint64>(count);
    output.Finish();
    const int waiting = RecordQueue(settings.queuePath).Count();
    if (waiting > 0)
        output.Say(Text(MessageList(), AddedMessage::ProductionRecordsWaiting) + " " +
                   std::to_string(waiting) + " (" + settings.queuePath + ")");
    return 0;
}

} // namespace console
