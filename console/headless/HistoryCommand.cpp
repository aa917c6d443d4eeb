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
#include <filesystem>
#include <ostream>
#include <string_view>
#include <vector>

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
    // Begun and never completed: the program was killed or the power went.
    const std::string result = record.Started() ? "did not finish" : record.result;
    return cell(record.recordedAt, 25) + cell(record.operation, 20) + cell(result, 16) +
           cell(record.engineNumber, 22) + cell(record.frameNumber, 22) + cell(record.station, 16) +
           EscapeControls(what) + "\n";
}

// How many records wait, per store: this one's queue first, then every other queue in the data
// folder (named by the store its lines give), then an older version's single queue.
void SayWaiting(const ProductionSettings& settings, CommandOutput& output) {
    const std::string waiting = Text(MessageList(), AddedMessage::ProductionRecordsWaiting);
    std::vector<std::string> paths = {settings.queuePath};
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(settings.queuePath).parent_path();
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("production-queue-") && name.ends_with(".jsonl") &&
            entry.path().string() != settings.queuePath)
            others.push_back(entry.path().string());
    }
    std::sort(others.begin(), others.end());
    paths.insert(paths.end(), others.begin(), others.end());
    if (!settings.sharedQueuePath.empty())
        paths.push_back(settings.sharedQueuePath);
    for (const std::string& path : paths) {
        const RecordQueue queue(path);
        std::string refused;
        const int count = queue.Count(&refused);
        if (!refused.empty()) {
            output.Say(refused);
            continue;
        }
        if (count == 0)
            continue;
        std::string store =
            path == settings.queuePath ? settings.store.Shown() : queue.StoreNamed();
        if (store.empty())
            store = "a store it does not name";
        output.Say(waiting + " " + std::to_string(count) + " for " + store + " (" + path + ")");
    }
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
        // Reading never makes a store: a name mistyped is no empty store.
        ProductionStore store(settings.store, settings.named ? ProductionStore::Missing::Refuse
                                                             : ProductionStore::Missing::Make);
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
                << Out::Padded("result", 16) << Out::Padded("engine", 22)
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
    SayWaiting(settings, output);
    return 0;
}

} // namespace console
