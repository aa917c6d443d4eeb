#include "console/headless/EndOfLineReadCommand.h"

#include "console/headless/CommandError.h"
#include "console/headless/CommandOutput.h"
#include "console/headless/CommandSession.h"
#include "console/link/ComPort.h"
#include "console/messages/MessageNumbers.h"
#include "console/workshop/EndOfLineExchange.h"
#include "console/workshop/EndOfLineFields.h"
#include "console/workshop/EndOfLineScales.h"
#include "platform/ControlText.h"

namespace console {

void EndOfLineReadCommand::Run(CommandSession& session) {
    CommandOutput& output = session.Output();
    const std::unique_ptr<ComPort> port = session.OpenChecked();
    const auto block = EndOfLineExchange::ReadBlock(*port);
    if (!block)
        throw CommandError::Link(Msg::EcuSilentWindowWillClose);
    const auto minutes = EndOfLineExchange::ReadHourMeter(*port);
    if (!minutes)
        throw CommandError::Link(Msg::EcuSilentWindowWillClose);
    output.Result()["fields"] = EndOfLineFields::ToJson(*block);
    const EndOfLineScales::HourMeter hours = EndOfLineScales::HourMeterText(*minutes);
    output.Result()["hour_meter"] =
        QJsonObject{{"minutes", static_cast<qint64>(*minutes)},
                    {"hours_text", CommandOutput::JsonText(hours.hours)},
                    {"minutes_text", CommandOutput::JsonText(hours.minutes)}};
    for (const auto& [label, value] : EndOfLineFields::ToText(*block, session.Messages()))
        output.Row(label, platform::EscapeControls(value));
    output.Row(session.Text(Msg::HourMeter), hours.hours + " HH " + hours.minutes + " MM");
}

} // namespace console
