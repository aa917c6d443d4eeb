#pragma once

#include <functional>
#include <optional>
#include <string>

namespace console {

// The main window's file dialog of the console device files, which for the time of their
// questions serves the message files and the map files too: what it shows for each question and
// what it keeps afterwards. Running it is its owner's.
class DeviceOpenDialog {
public:
    struct State {
        std::string title;
        std::string filter; // "description|pattern;pattern"
        std::string fileName;

        bool operator==(const State&) const = default;
    };
    // Shows the dialog as `state` says: the file picked, or none.
    using Run = std::function<std::optional<std::string>(const State& state)>;

    static const std::string kDeviceFilter;
    static const std::string kEcuDeviceFilter;
    static const std::string kMessageFilter;
    static const std::string kMapFilter;

    // As designed: "Seleziona Dispositivo" with the console files' filter.
    explicit DeviceOpenDialog(Run run);

    const State& Current() const { return state_; }

    // "Modello...": the title given and no file name, which it keeps.
    std::optional<std::string> AskForDevice(const std::string& title);
    // The device file of the ECU's code: the console files' filter and no file name; as before
    // afterwards.
    std::optional<std::string> AskForEcuDevice();
    // A message file: no title, the message files' filter, no file name; as before afterwards.
    std::optional<std::string> AskForMessages();
    // A map file: the title given and no file name, which it keeps; the map files' filter for
    // the question's time.
    std::optional<std::string> AskForMap(const std::string& title);

private:
    // Shows `shown`; holds `after` once the question is over, however it ended.
    std::optional<std::string> Ask(const State& shown, const State& after);

    Run run_;
    State state_;
};

} // namespace console
