#pragma once

#include "console/headless/JsonStream.h"

#include <QJsonObject>

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace console {

class CommandError;
struct ShellOptions;

// What a command prints: lines of text, or one JSON document (with --json), and the failure's
// line on the error stream; the exit status at the end.
class CommandOutput {
public:
    // The "format" member of every JSON document.
    static constexpr int kJsonFormat = 1;

    CommandOutput(const ShellOptions& options, std::ostream& out, std::ostream& err);
    ~CommandOutput();

    bool Json() const { return json_; }
    std::ostream& Out() { return out_; }
    std::ostream& Err() { return err_; }
    // The members of the JSON document; "command" and "format" are there from the start.
    QJsonObject& Result() { return result_; }

    // A line of the text output: the label and its value in a column.
    void Row(const std::string& label, const std::string& value);
    void Line(const std::string& text);
    // "dravina <command>: <text>" on the error stream.
    void Say(const std::string& text);

    // The JSON document from here on comes as it goes: the members so far, then the array
    // `key`, whose elements go into the stream; the members set after this follow the array.
    JsonStream& StreamArray(const std::string& key);
    // The failure the document ends with: said on the error stream, and its status and error
    // in the document; `numbered` gives its message number (null without one) in the error.
    void Fail(const CommandError& error, const std::string& text, bool numbered = true);
    // Prints the text or the rest of the document; the exit status, 0 without a failure.
    int Finish();

    // A text of ours in the document, and a path, which is null when there is none.
    static QJsonValue JsonText(const std::string& text);
    static QJsonValue JsonPath(const std::string& path);
    // `text` padded with blanks to `width`.
    static std::string Padded(std::string text, std::size_t width);
    // A CSV field as RFC 4180 writes it.
    static std::string CsvField(const std::string& text);
    // The same onto the end of `to`.
    static void AppendCsvField(std::string& to, std::string_view text);

private:
    const std::string command_;
    const bool json_;
    std::ostream& out_;
    std::ostream& err_;
    QJsonObject result_;
    std::string text_;
    std::unique_ptr<JsonStream> stream_;
    int status_ = 0;
};

} // namespace console
