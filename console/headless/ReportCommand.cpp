/*
 * Makes the PDF service sheet of an engine, narrowed by a frame number when one is given, from the
 * records of the production store. The steps depend on each other in order: messages, settings,
 * record lookup, sheet, file. A step that reports failure ends the run through one shared lambda,
 * which words the error and returns the status from Finish.
 */
#include "console/headless/ReportCommand.h"

#include "console/headless/CommandError.h"
#include "console/headless/CommandOutput.h"
#include "console/headless/CommandSession.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/MessageList.h"
#include "console/messages/Text.h"
#include "console/report/ServiceSheet.h"
#include "console/shell/ShellOptions.h"
#include "platform/files/Files.h"
#include "platform/production/ProductionSettings.h"

#include <utility>

namespace console {

using namespace platform;

int ReportCommand::Run(const ShellOptions& options, CommandOutput& output) {
    MessageList messages;
    // Holds the message list by reference, so an error is worded from whatever has been loaded by
    // the time it occurs.
    const auto failed = [&](const CommandError& error) {
        output.Fail(error, error.TextIn(messages), error.HasMessage());
        return output.Finish();
    };
    try {
        CommandSession::LoadMessages(options, CurrentFolder(), messages);
    } catch (const CommandError& error) {
        return failed(error);
    }
    const ProductionSettings settings = ProductionSettings::Load(options.recordDb);
    if (!settings.error.empty())
        return failed(CommandError::Unusable(settings.error));
    const std::string shown = settings.store.Shown();
    output.Result()["store"] = CommandOutput::JsonText(shown);
    output.Result()["engine_number"] = CommandOutput::JsonText(options.engine);
    output.Result()["frame_number"] = CommandOutput::JsonText(options.frame);

    std::vector<ProductionRecord> records;
    try {
        records = ServiceSheet::Records(settings.store, options.engine, options.frame);
    } catch (const std::exception& error) {
        // Any standard exception from the lookup becomes a link error carrying its own text,
        // instead of leaving Run.
        return failed(CommandError::Link({MessageFailure::kNoMessage, error.what()}));
    }
    if (records.empty()) {
        // Names what was searched for: engine E1 with frame F2 gives "E1, ", the frame label, then
        // "F2", and the store follows in brackets.
        std::string which = options.engine;
        if (!options.frame.empty())
            which += ", " + Text(messages, Msg::FrameNumber) + " " + options.frame;
        return failed(
            CommandError::Link({AddedMessage::SheetNoRecord, " " + which + " (" + shown + ")"}));
    }
    // Counted before the move below, after which the vector's size can no longer be relied on.
    const std::size_t count = records.size();
    const ServiceSheet sheet =
        ServiceSheet::PrintedNow(std::move(records), messages, options.engine, settings);
    // Set before the file is written, so it is already in the result if Write throws.
    output.Result()["queued"] = sheet.Queued();
    int pages = 0;
    try {
        pages = sheet.Write(options.pdf);
    } catch (const EServiceSheet& error) {
        return failed(CommandError::Link({MessageFailure::kNoMessage, error.what()}));
    }
    output.Result()["pdf"] = CommandOutput::JsonPath(options.pdf);
    output.Result()["pages"] = pages;
    output.Result()["records"] = static_cast<qint64>(count);
    output.Line(Text(messages, AddedMessage::SheetWritten) + " " + options.pdf);
    return output.Finish();
}

} // namespace console
