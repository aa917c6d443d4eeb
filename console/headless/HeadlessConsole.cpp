#include "console/headless/HeadlessConsole.h"

#include "console/headless/CommandError.h"
#include "console/headless/CommandOutput.h"
#include "console/headless/CommandSession.h"
#include "console/headless/DiagnosticsCommand.h"
#include "console/headless/EndOfLineReadCommand.h"
#include "console/headless/EndOfLineWriteCommand.h"
#include "console/headless/HistoryCommand.h"
#include "console/headless/IdentifyCommand.h"
#include "console/headless/ReportCommand.h"
#include "console/headless/StreamCommand.h"
#include "console/shell/ShellOptions.h"

#include <exception>

namespace console {

HeadlessConsole::HeadlessConsole(const ShellOptions& options, std::ostream& out, std::ostream& err)
    : options_(options), out_(out), err_(err) {}

int HeadlessConsole::Run() {
    using Kind = HeadlessCommand::Kind;
    CommandOutput output(options_, out_, err_);
    const Kind kind = options_.command->kind;
    if (kind == Kind::History)
        return HistoryCommand::Run(options_, output);
    if (kind == Kind::Report)
        return ReportCommand::Run(options_, output);
    CommandSession session(options_, output);
    try {
        session.Prepare();
        switch (kind) {
        case Kind::Identify:
            IdentifyCommand::Run(session);
            break;
        case Kind::Diagnostics:
            DiagnosticsCommand::Run(session);
            break;
        case Kind::EndOfLineRead:
            EndOfLineReadCommand::Run(session);
            break;
        case Kind::EndOfLineWrite:
            EndOfLineWriteCommand::Run(session);
            break;
        case Kind::Live:
        case Kind::Record:
            StreamCommand::Run(session, kind == Kind::Record);
            break;
        case Kind::History:
        case Kind::Report:
            break;
        }
    } catch (const CommandError& error) {
        return session.Finish(&error);
    } catch (const std::exception& error) {
        // A file the command needs that cannot be read or used.
        const CommandError unusable = CommandError::Unusable(error.what());
        return session.Finish(&unusable);
    }
    return session.Finish(nullptr);
}

} // namespace console
