#pragma once

#include "console/messages/MessageList.h"
#include "console/shell/ConsoleStart.h"
#include "console/shell/SettingsFields.h"
#include "platform/production/OperationRecord.h"
#include "platform/production/ProductionLog.h"
#include "platform/production/ProductionNotice.h"
#include "platform/production/ProductionRecord.h"

#include <memory>
#include <optional>
#include <string>

namespace console {

class ComPort;
class CommandError;
class CommandOutput;
class ConsoleDevice;
struct ShellOptions;

// What a command that talks to the ECU works with: the message file, the start folder's
// settings (read, never written), the console start on them, the console device file, its
// production record, and its output.
class CommandSession {
public:
    CommandSession(const ShellOptions& options, CommandOutput& output);
    ~CommandSession();

    // The messages, the settings and the device file the settings or the command line name.
    void Prepare();
    // The message file the command line names, else the installed English one; a file that
    // cannot be used raises CommandError.
    static void LoadMessages(const ShellOptions& options, const std::string& startFolder,
                             MessageList& messages);

    const ShellOptions& Options() const { return options_; }
    CommandOutput& Output() { return output_; }
    const MessageList& Messages() const { return messages_; }
    std::string Text(int message) const;
    const std::string& StartFolder() const { return startFolder_; }
    const SerialSettings& Serial() const { return fields_.SerialSettings; }
    // The console device file in use, and its load; none when there is no such file.
    const std::string& DeviceFile() const { return fields_.ConsoleDeviceFile; }
    ConsoleDevice* Device() const { return device_.get(); }
    // Loads `path` as the device file in use, with its serial record.
    void UseDevice(const std::string& path);

    // The ECU's codes, as the console start reads them; a failure ends the command.
    EcuIdentity ReadIdentity();
    // The console device file for the ECU's console code, as the console start finds it, with
    // no one to ask; empty when there is none.
    std::string DeviceFileFor(const EcuIdentity& ecu);
    // The port of a workshop command, checked as the workshop dialogs' commands check it.
    std::unique_ptr<ComPort> OpenChecked();

    // The production record of this command, from the moment it reaches for the ECU: written
    // at once as `started`, so that a kill or a power cut leaves it behind.
    void BeginRecord(platform::Operation operation);
    platform::ProductionRecord* Record() { return record_ ? &*record_ : nullptr; }

    // Ends the command with `error` or none: its record, its output; the exit status, which is
    // kRecordLost for a command done whose record neither the store nor the queue took.
    int Finish(const CommandError* error);
    static constexpr int kRecordLost = 4;

private:
    // Fills in how the command ended and writes it; says so on the error stream when it could
    // not be stored.
    // False when the record could not be kept.
    bool WriteRecord(const CommandError* error);
    platform::NoticeTexts ProductionTexts() const;
    std::string PortLine() const;

    const ShellOptions& options_;
    CommandOutput& output_;
    MessageList messages_;
    SettingsFields fields_;
    ConsoleStart start_{fields_, messages_, ConsoleStart::InUse::Named};
    std::string startFolder_;
    std::unique_ptr<ConsoleDevice> device_;
    std::optional<platform::ProductionRecord> record_;
    std::unique_ptr<platform::ProductionLog> log_;
};

} // namespace console
