#include "console/headless/CommandOutput.h"

#include "console/headless/CommandError.h"
#include "console/shell/ShellOptions.h"

#include <QJsonDocument>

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
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted;
    quoted.reserve(text.size() + 8);
    quoted += '"';
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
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
