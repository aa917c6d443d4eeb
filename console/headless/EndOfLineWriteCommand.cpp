#include "console/headless/EndOfLineWriteCommand.h"

#include "console/headless/CommandError.h"
#include "console/headless/CommandOutput.h"
#include "console/headless/CommandSession.h"
#include "console/link/ComPort.h"
#include "console/messages/MessageNumbers.h"
#include "console/shell/ShellOptions.h"
#include "console/workshop/EndOfLineChanges.h"
#include "console/workshop/EndOfLineExchange.h"
#include "console/workshop/EndOfLineFields.h"
#include "console/workshop/EndOfLineWrite.h"
#include "platform/ControlText.h"

#include <QJsonArray>

#include <ostream>

namespace console {

namespace {

// The changes the file asks for, every value checked before the ECU is asked for anything.
QJsonObject Changes(const std::string& file, const MessageList& messages) {
    const QJsonObject changes = EndOfLineChanges::Read(file);
    EndOfLineBlock scratch;
    EndOfLineFields::Apply(changes, messages, scratch);
    return changes;
}

// What the production record says of the block the ECU holds.
void Holds(platform::ProductionRecord& record, const QJsonObject& fields,
           const EndOfLineBlock& block) {
    record.eolAfter = fields;
    record.frameNumber = block.frameNumber;
    record.engineNumber = block.engineNumber;
}

} // namespace

void EndOfLineWriteCommand::Run(CommandSession& session) {
    CommandOutput& output = session.Output();
    QJsonObject& result = output.Result();
    const MessageList& messages = session.Messages();
    const QJsonObject changes = Changes(session.Options().command->file, messages);

    const std::unique_ptr<ComPort> port = session.OpenChecked();
    const auto before = EndOfLineExchange::ReadBlock(*port);
    if (!before)
        throw CommandError::Link(Msg::EcuSilentWindowWillClose);
    result["before"] = EndOfLineFields::ToJson(*before);
    EndOfLineBlock written = *before;
    QJsonArray limitedJson;
    for (const auto& limited : EndOfLineFields::Apply(changes, messages, written)) {
        output.Err() << session.Text(Msg::KeptWithinLimits) << " " << limited.label << " "
                     << limited.given << " -> " << limited.written << "\n";
        limitedJson.append(QJsonObject{{"field", CommandOutput::JsonText(limited.label)},
                                       {"given", CommandOutput::JsonText(limited.given)},
                                       {"written", CommandOutput::JsonText(limited.written)}});
    }
    result["kept_within_limits"] = limitedJson;
    QJsonArray changed;
    for (const std::string& key : EndOfLineFields::Differences(*before, written))
        changed.append(CommandOutput::JsonText(key));
    result["changed"] = changed;
    // A file that asks for what the ECU already holds: no write, so no record of one.
    if (changed.isEmpty()) {
        result["written"] = QJsonValue::Null;
        output.Line(session.Text(Msg::NothingToChange));
        return;
    }
    result["written"] = EndOfLineFields::ToJson(written);

    // The ECU is about to change: from here on the operation has its record.
    session.BeginRecord(platform::Operation::EolWrite);
    platform::ProductionRecord& record = *session.Record();
    record.eolBefore = result["before"].toObject();
    record.frameNumber = before->frameNumber;
    record.engineNumber = before->engineNumber;

    const EndOfLineWrite write = EndOfLineWrite::WriteAndVerify(*port, written);
    if (write.result == EndOfLineWrite::Result::NotWritten)
        throw CommandError::Link(Msg::EcuSilentWindowWillClose);
    // The ECU took it: what was sent stands as the after until it tells what it kept.
    Holds(record, result["written"].toObject(), written);
    if (!write.readBack)
        throw CommandError::Link(Msg::EcuSilentWindowWillClose);
    result["read_back"] = EndOfLineFields::ToJson(*write.readBack);
    Holds(record, result["read_back"].toObject(), *write.readBack);
    for (const auto& [label, value] : EndOfLineFields::ToText(*write.readBack, messages))
        output.Row(label, platform::EscapeControls(value));
    if (write.result == EndOfLineWrite::Result::Differs) {
        std::string names;
        for (const std::string& key : write.differing)
            names += (names.empty() ? " " : ", ") + EndOfLineFields::Label(key, messages);
        throw CommandError::Link({Msg::ReadBackDiffers, names});
    }
}

} // namespace console
