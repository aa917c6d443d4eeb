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

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace console {

using namespace platform;

namespace {

using Row = ProductionStore::Row;

// The output as it is made, handed on in large pieces.
class Output {
public:
    explicit Output(std::ostream& out) : out_(out) { text_.reserve(kPiece + kPiece / 4); }
    ~Output() { Flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::string& Text() { return text_; }
    // Hands on what is there once it makes a piece.
    void EndRow() {
        if (text_.size() >= kPiece)
            Flush();
    }
    void Flush() {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

private:
    static constexpr std::size_t kPiece = 256 * 1024;
    std::ostream& out_;
    std::string text_;
};

// A CSV cell that a spreadsheet takes as text: control characters escaped, and a leading
// apostrophe where the first character would start a formula (an escape never starts with one).
void CsvCell(std::string_view text, std::string& cell, std::string& to) {
    cell.clear();
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos)
        cell += '\'';
    AppendEscapedControls(cell, text);
    CommandOutput::AppendCsvField(to, cell);
}

void CsvLine(const Row& row, std::string& cell, std::string& to) {
    const std::size_t columns = ProductionRecord::Columns().size();
    for (std::size_t i = 0; i < columns; ++i) {
        if (i)
            to += ',';
        CsvCell(row.Cell(i), cell, to);
    }
    to += "\r\n";
}

// One record as one compact JSON object, its keys in the order QJsonObject keeps them.
void JsonLine(const Row& row, std::string& to) {
    struct Key {
        std::size_t column;
        std::string quoted;
    };
    static const std::vector<Key> keys = [] {
        const auto& columns = ProductionRecord::Columns();
        std::vector<Key> all;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::string quoted;
            JsonStream::AppendQuoted(quoted, columns[i]);
            all.push_back({i, quoted + ":"});
        }
        std::sort(all.begin(), all.end(), [&](const Key& a, const Key& b) {
            return columns[a.column] < columns[b.column];
        });
        return all;
    }();
    to += '{';
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i)
            to += ',';
        to += keys[i].quoted;
        const std::string_view value = row.Cell(keys[i].column);
        if (Row::IsText(keys[i].column))
            JsonStream::AppendQuoted(to, value);
        else
            to += value.empty() ? std::string_view("null") : value;
    }
    to += '}';
}

// One line of the text listing, whatever the failure's text holds.
void TextLine(const Row& row, std::string& to) {
    static const std::size_t program = Row::Index("program"),
                             programVersion = Row::Index("program_version"),
                             programFile = Row::Index("program_file"), cpu = Row::Index("cpu"),
                             failureText = Row::Index("failure_text"),
                             flashState = Row::Index("flash_state"), result = Row::Index("result"),
                             blocksDone = Row::Index("blocks_done"),
                             blocksTotal = Row::Index("blocks_total"),
                             recordedAt = Row::Index("recorded_at"),
                             operation = Row::Index("operation"),
                             engine = Row::Index("engine_number"),
                             frame = Row::Index("frame_number"), station = Row::Index("station");
    // As CommandOutput::Padded pads them.
    const auto cell = [&](std::string_view text, std::size_t width) {
        const std::size_t start = to.size();
        AppendEscapedControls(to, text);
        if (to.size() - start < width)
            to.append(width - (to.size() - start), ' ');
    };
    const std::string_view ending = row.Text(result);
    cell(row.Text(recordedAt), 25);
    cell(row.Text(operation), 20);
    // Begun and never completed: the program was killed or the power went.
    cell(ending == "started" ? "did not finish" : ending, 16);
    cell(row.Text(engine), 22);
    cell(row.Text(frame), 22);
    cell(row.Text(station), 16);

    std::string what;
    what.append(row.Text(program)).append(" ").append(row.Text(programVersion));
    if (const std::string_view file = row.Text(programFile); !file.empty())
        what.append(", ").append(FileNamePart(std::string(file))).append(" ").append(row.Text(cpu));
    if (const std::string_view failure = row.Text(failureText); !failure.empty())
        what.append(": ").append(failure);
    // A download that did not succeed: what it left in the flash.
    const std::string_view flash = row.Text(flashState);
    if (!flash.empty() && ending != "ok") {
        what.append(" [flash ").append(flash);
        const auto done = row.Number(blocksDone);
        const auto total = row.Number(blocksTotal);
        if (done && total && flash != "untouched")
            what.append(", ")
                .append(std::to_string(*done))
                .append(" of ")
                .append(std::to_string(*total))
                .append(" blocks");
        what += "]";
    }
    std::replace(what.begin(), what.end(), '\n', ' ');
    AppendEscapedControls(to, what);
    to += '\n';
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
    Output text(out);
    std::string cell;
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
                text.Text().append(i ? "," : "").append(columns[i]);
            text.Text() += "\r\n";
        } else {
            using Out = CommandOutput;
            text.Text() += Out::Padded("recorded_at (UTC)", 25) + Out::Padded("operation", 20) +
                           Out::Padded("result", 16) + Out::Padded("engine", 22) +
                           Out::Padded("frame", 22) + Out::Padded("station", 16) + "program\n";
        }
        headOut = true;
        // Each row goes straight from the query into its line: no record, no JSON object.
        store.HistoryRows(filter, [&](const Row& row) {
            if (records) {
                text.Text() += JsonStream::ElementStart(count == 0);
                JsonLine(row, text.Text());
            } else if (options.csv) {
                CsvLine(row, cell, text.Text());
            } else {
                TextLine(row, text.Text());
            }
            text.EndRow();
            ++count;
        });
        text.Flush();
    } catch (const std::exception& error) {
        text.Flush();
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
