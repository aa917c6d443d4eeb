#pragma once

#include <vector>

namespace console {

// The main window's commands whose state follows the console's: menu entries, enabled or not,
// and speed buttons, shown or not.
enum class ConsoleControl {
    Avvia,
    Ferma,
    Zoom,
    Ripristina,
    Opzioni,
    DataLogger,
    AvviaAcquisizione,
    FermaAcquisizione,
    AvviaConsoleButton,
    FermaConsoleButton,
    AvviaAcquisizioneButton,
    FermaAcquisizioneButton,
};

// What happens to the console that changes its commands.
enum class ConsoleMoment {
    NoDeviceFile, // the settings remember no console device file
    DeviceLoaded, // a device file gave its packet
    NoPacket,     // a device file gave none
    Running,      // a run began
    Recording,    // the data logger records
    NotRecording, // it does not
    Stopping,     // the run is being stopped
    Stopped,      // the run is over
};

struct ControlChange {
    ConsoleControl control;
    bool on;
};

// The commands a moment changes, each enabled or shown (on) or not; the others keep their state.
const std::vector<ControlChange>& ChangesAt(ConsoleMoment moment);

} // namespace console
