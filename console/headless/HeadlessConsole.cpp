#include "console/headless/HeadlessConsole.h"

#include "console/headless/CommandError.h"
#include "console/headless/CommandOutput.h"
#include "console/headless/CommandSession.h"
#include "console/headless/DiagnosticsCommand.h"
#include "console/headless/EndOfLineReadCommand.h"
#include "console/headless/EndOfLineWriteCommand.h"
#include "console/headless/HistoryCommand.h"
#include "console/headless/IdentifyCommand.h"
#include "console/headless/StreamCommand.h"
#include "console/messages/MessageNumbers.h"
#include "console/shell/ShellOptions.h"
#include "platform/StopRequest.h"
#include "platform/serial/SerialPort.h"

#include <exception>
#include <optional>
#include <stdexcept>

namespace console {

using namespace platform;

HeadlessConsole::HeadlessConsole(const ShellOptions& options, std::ostream& out, std::ostream& err)
    : options_(options), out_(out), err_(err) {}

namespace {

// While a short command runs, SIGINT, SIGTERM and SIGHUP end every wait of its ports at once;
// a stream has a stop sequence of its own and keeps its ports out of this.
class PortStop {
public:
    explicit PortStop(bool on) {
        if (!on)
            return;
        signals_.emplace(request_);
        SerialPort::StopEveryPortOn(&request_);
    }
    ~PortStop() {
        if (signals_)
            SerialPort::StopEveryPortOn(nullptr);
    }
    PortStop(const PortStop&) = delete;
    PortStop& operator=(const PortStop&) = delete;

    bool Requested() const { return request_.Requested(); }

private:
    StopRequest request_;
    std::optional<StopSignals> signals_;
};

} // namespace

int HeadlessConsole::Run() {
    using Kind = HeadlessCommand::Kind;
    CommandOutput output(options_, out_, err_);
    const Kind kind = options_.command->kind;
    if (kind == Kind::History)
        return HistoryCommand::Run(options_, output);
    if (kind == Kind::Report)
        throw std::logic_error("the service sheet is printed by the window program");
    CommandSession session(options_, output);
    const PortStop stop(kind != Kind::Live && kind != Kind::Record);
    // What failed after a stop failed because of it.
    const auto interrupted = [&] {
        return CommandError::Interrupted(MessageFailure(Msg::StoppedOnRequest));
    };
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
        if (stop.Requested()) {
            const CommandError stopped = interrupted();
            return session.Finish(&stopped);
        }
        return session.Finish(&error);
    } catch (const std::exception& error) {
        // A file the command needs that cannot be read or used.
        const CommandError unusable = CommandError::Unusable(error.what());
        return session.Finish(&unusable);
    }
    return session.Finish(nullptr);
}

} // namespace console
