#pragma once

#include "console/link/SerialSettings.h"
#include "console/messages/MessageList.h"
#include "console/shell/EcuIdentity.h"
#include "console/shell/ShellOptions.h"

#include "platform/production/ProductionNotice.h"
#include "platform/production/ProductionRecord.h"

#include <QJsonObject>

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace console {

class ComPort;
class CommandError;
class ConsoleDevice;

// dravina COMMAND: one job on the ECU without a window, on the domain code the windows use.
// The result goes to `out` as text or as one JSON document, a failure's message to `err`.
class HeadlessConsole {
public:
    HeadlessConsole(const ShellOptions& options, std::ostream& out, std::ostream& err);
    ~HeadlessConsole();

    // The exit status: 0 done, CommandError::kLinkFailed, CommandError::kUnusable.
    int Run();

private:
    void Prepare();
    // Loads the console device file the command works with.
    void UseDevice(const std::string& path);
    void Identify();
    void Diagnostics();
    void EndOfLineRead();
    void EndOfLineWrite();
    void Stream(bool record);
    // The exit status.
    int History();

    // The production record of this command, from the moment it reaches for the ECU.
    void BeginRecord(const std::string& operation);
    // Fills in how the command ended and writes it; says so on `err_` when it could not be
    // stored.
    void WriteRecord(const CommandError* error);
    platform::NoticeTexts ProductionTexts() const;

    // The ECU's codes, or the command's error.
    EcuIdentity ReadIdentity();
    // The console device file for the ECU's console code, as the console start finds it.
    std::string DeviceFileFor(const EcuIdentity& ecu) const;
    // Opens the port and checks that the ECU answers, as the workshop dialogs' command does.
    std::unique_ptr<ComPort> OpenChecked();
    [[noreturn]] void LinkFailed(int message, const std::string& detail = {}) const;

    std::string Text(int message) const;
    void Row(const std::string& label, const std::string& value);
    void PrintResult(bool ok, const CommandError* error);
    std::string PortLine() const;

    const ShellOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    MessageList messages_;
    SerialSettings serial_;
    std::string startFolder_;
    std::string deviceFile_;
    std::unique_ptr<ConsoleDevice> device_;

    QJsonObject result_;
    std::string text_;
    // The JSON document of a stream run is printed as the frames come: its head is out.
    bool headPrinted_ = false;
    std::optional<platform::ProductionRecord> record_;
};

} // namespace console
