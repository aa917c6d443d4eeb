#include "console/headless/DiagnosticsCommand.h"

#include "console/headless/CommandError.h"
#include "console/headless/CommandOutput.h"
#include "console/headless/CommandSession.h"
#include "console/link/ComPort.h"
#include "console/messages/MessageNumbers.h"
#include "console/shell/ShellOptions.h"
#include "console/workshop/ClearRecord.h"
#include "console/workshop/DiagnosticExchange.h"
#include "console/workshop/TroubleCodeRecord.h"
#include "console/workshop/TroubleCodes.h"

#include <QJsonArray>

#include <optional>

namespace console {

namespace {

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

// The codes of `flags` as a table of text and under `key` in the document.
void Show(CommandSession& session, const TroubleFlags& flags, const char* key) {
    using Out = CommandOutput;
    QJsonArray codes;
    session.Output().Line(Out::Padded(session.Text(Msg::CodeHeader), 8) +
                          Out::Padded(session.Text(Msg::StateHeader), 7) +
                          session.Text(Msg::DescriptionHeader));
    std::optional<DiagnosiPage> page;
    for (const TroubleCode& code : TroubleCodeTable()) {
        const char* state = FlagBitSet(flags, code.flagBit) ? "ERROR" : "OK";
        if (page != code.page) {
            page = code.page;
            session.Output().Line(session.Text(PageMessage(code.page)));
        }
        const std::string description = session.Text(code.description);
        session.Output().Line(Out::Padded(code.code, 8) + Out::Padded(state, 7) + description);
        codes.append(QJsonObject{{"page", PageKey(code.page)},
                                 {"code", code.code},
                                 {"state", state},
                                 {"description", Out::JsonText(description)}});
    }
    session.Output().Result()[key] = codes;
}

} // namespace

void DiagnosticsCommand::Run(CommandSession& session) {
    const bool clear = session.Options().clear;
    if (clear)
        session.BeginRecord(platform::Operation::TroubleCodesClear);
    const std::unique_ptr<ComPort> port = session.OpenChecked();
    const auto silent = [] { return CommandError::Link(Msg::EcuSilentWindowWillClose); };
    const auto flags = DiagnosticExchange::ReadFlags(*port);
    if (!flags)
        throw silent();
    Show(session, *flags, "codes");
    if (!clear)
        return;
    platform::ProductionRecord& record = *session.Record();
    record.troubleCodes = TroubleCodeRecord::Of(flags, std::nullopt);
    ClearRecord::StampNumbers(*port, record);
    if (!DiagnosticExchange::Clear(*port))
        throw silent();
    session.Output().Result()["cleared"] = true;
    const auto after = DiagnosticExchange::ReadFlags(*port);
    if (!after)
        throw silent();
    session.Output().Line("\n" + session.Text(Msg::CodesClearedReadAgain));
    record.troubleCodes = TroubleCodeRecord::Of(flags, after);
    Show(session, *after, "codes_after_clear");
}

} // namespace console
