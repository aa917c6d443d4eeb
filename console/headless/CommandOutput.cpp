#include "console/headless/CommandOutput.h"

#include "console/headless/CommandError.h"
#include "console/shell/ShellOptions.h"

#include <QJsonDocument>

#include <algorithm>
#include <ostream>

namespace console {

CommandOutput::CommandOutput(const ShellOptions& options, std::ostream& out, std::ostream& err)
    : command_(options.command->name), json_(options.json), out_(out), err_(err) {
    result_["command"] = JsonText(command_);
    // The layout of the documents: raised when a member changes its meaning or goes, so that a
    // script can tell; a new member leaves it.
    result_["format"] = kJsonFormat;
}

CommandOutput::~CommandOutput() = default;

QJsonValue CommandOutput::JsonText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QJsonValue CommandOutput::JsonPath(const std::string& path) {
    return path.empty() ? QJsonValue(QJsonValue::Null) : JsonText(path);
}

std::string CommandOutput::Padded(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string CommandOutput::CsvField(const std::string& text) {
    std::string field;
    AppendCsvField(field, text);
    return field;
}

void CommandOutput::AppendCsvField(std::string& to, std::string_view text) {
    const auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
    if (std::none_of(text.begin(), text.end(), special)) {
        to.append(text);
        return;
    }
    to += '"';
    // Each quote doubled: the text up to and with it, then the quote again.
    for (std::size_t at = 0;;) {
        const std::size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) {
            to.append(text.substr(at));
            break;
        }
        to.append(text.substr(at, quote + 1 - at));
        to += '"';
        at = quote + 1;
    }
    to += '"';
}

void CommandOutput::Row(const std::string& label, const std::string& value) {
    text_ += Padded(label + ":", 28) + " " + value + "\n";
}

void CommandOutput::Line(const std::string& text) {
    text_ += text + "\n";
}

void CommandOutput::Say(const std::string& text) {
    err_ << "dravina " << command_ << ": " << text << "\n";
}

JsonStream& CommandOutput::StreamArray(const std::string& key) {
    stream_ = std::make_unique<JsonStream>(out_);
    stream_->Members(result_);
    stream_->OpenArray(key);
    out_ << std::flush;
    result_ = QJsonObject();
    return *stream_;
}

void CommandOutput::Fail(const CommandError& error, const std::string& text, bool numbered) {
    Say(text);
    QJsonObject e{{"text", JsonText(text)}};
    if (numbered)
        e["message"] = error.HasMessage() ? QJsonValue(error.Message()) : QJsonValue();
    result_["error"] = e;
    result_["status"] = error.Status();
    status_ = error.Status();
}

int CommandOutput::Finish() {
    result_["ok"] = status_ == 0;
    if (!json_) {
        out_ << text_ << std::flush;
    } else if (stream_) {
        // The rest of the document the array went into.
        stream_->CloseArray();
        stream_->Members(result_);
        stream_->Close();
        out_ << std::flush;
    } else {
        out_ << QJsonDocument(result_).toJson(QJsonDocument::Indented).toStdString() << std::flush;
    }
    return status_;
}

} // namespace console
