#pragma once

#include "console/shell/SettingsFields.h"

#include <memory>
#include <optional>
#include <string>

namespace console {

class AppCfg;
class PacchettoCons;

// The settings file "C_Cns.cfg" of the start folder, held in memory for the whole run. Every
// read and write goes to the document; WriteSettings saves all of it each time.
class ConsoleSettings {
public:
    struct ReadResult {
        // There is no settings document: the main window closes itself.
        bool closeWindow = false;
        // No console device file is remembered: "Avvia", "Ferma", "Zoom", "Ripristina" and
        // "DataLogger" start disabled.
        bool disableConsoleCommands = false;
    };

    enum class ChannelFlags {
        Stored,   // the saved flags of the channel records
        AllShown, // another number of quantities was saved last, or none
        AsBuilt,  // the count record is not the channel counter: flags left alone
    };
    struct ChannelResult {
        ChannelFlags flags = ChannelFlags::AsBuilt;
        bool closeWindow = false;
    };

    static const std::string kFileName;
    static std::string PathIn(const std::string& startFolder);

    // Writes the default settings file: the three keys, then the table of 259 records.
    static void CreateDefaultSettings(const std::string& path);

    ConsoleSettings();
    ~ConsoleSettings();
    ConsoleSettings(const ConsoleSettings&) = delete;
    ConsoleSettings& operator=(const ConsoleSettings&) = delete;

    // Writes the default file when the start folder has none, then loads it. A file that cannot
    // be read or parsed raises EAppCfg and leaves no document.
    void Open(const std::string& startFolder);
    // Loads the start folder's file, or, when it has none, what the default file would hold;
    // writes nothing. Raises as Open does.
    void OpenForReading(const std::string& startFolder);
    bool HasDocument() const { return doc_ != nullptr; }
    const std::string& Path() const { return path_; }

    // The device file, calibration folder and message file of the first record of each code;
    // port name and baud rate from the first code "1" record (a baud rate that is not a decimal
    // integer raises EConvertError). A code without a record leaves its field as it was.
    ReadResult ReadSettings(SettingsFields& fields) const;

    // Updates the existing records from the fields and the packet (none when no device is
    // loaded) and saves the document; a failed save raises EAppCfg and leaves the old file.
    void WriteSettings(const SettingsFields& fields, const PacchettoCons* packet);
    // The same, telling rather than raising when the system refused the save: "Save <path>:
    // <cause>"; the file then stays as it was and the settings only in memory. Any other error
    // of the document raises.
    std::optional<std::string> TryWriteSettings(const SettingsFields& fields,
                                                const PacchettoCons* packet);

    // Sets every quantity's shown flag from the channel records when the saved count matches.
    // A count that is not a decimal integer raises EConvertError.
    ChannelResult ApplyChannelSettings(PacchettoCons& packet) const;

private:
    static std::unique_ptr<AppCfg> DefaultDocument();
    std::optional<unsigned> FirstRecord(const std::string& code) const;
    std::string Field(const std::string& field, unsigned record) const;

    std::unique_ptr<AppCfg> doc_;
    std::string path_;
};

} // namespace console
