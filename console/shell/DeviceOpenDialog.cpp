/*
 * Asks for files through a run function given by the owner, keeping a title, a filter and a third
 * text from one question to the next. Each question chooses what is shown and what remains
 * afterwards.
 */
#include "console/shell/DeviceOpenDialog.h"

#include <utility>

namespace console {

const std::string DeviceOpenDialog::kDeviceFilter =
    "Console Files (CNS*.dcn)|Cns*.dcn;CNS*.dcn;Cns*.DCN;CNS*.DCN";
const std::string DeviceOpenDialog::kEcuDeviceFilter =
    "Console Files (Cns*.DCN)|Cns*.dcn;CNS*.dcn;Cns*.DCN;CNS*.DCN";
const std::string DeviceOpenDialog::kMessageFilter = "File *.dvl|*.lng;*.DVL";
const std::string DeviceOpenDialog::kMapFilter = "Mappa Files (*.mpp)|*.mpp;*.MPP";

DeviceOpenDialog::DeviceOpenDialog(Run run)
    : run_(std::move(run)), state_{"Seleziona Dispositivo", kDeviceFilter, ""} {}

// The state is put back by a destructor, so it happens on a raised error too, and changes the run
// function makes to it are dropped.
std::optional<std::string> DeviceOpenDialog::Ask(const State& shown, const State& after) {
    struct Restore {
        State& state;
        const State& after;
        ~Restore() { state = after; }
    } restore{state_, after};
    state_ = shown;
    return run_(state_);
}

std::optional<std::string> DeviceOpenDialog::AskForDevice(const std::string& title) {
    const State shown{title, state_.filter, ""};
    return Ask(shown, shown);
}

std::optional<std::string> DeviceOpenDialog::AskForEcuDevice() {
    // A copy is needed, because Ask overwrites the state before restoring it.
    const State before = state_;
    return Ask({state_.title, kEcuDeviceFilter, ""}, before);
}

std::optional<std::string> DeviceOpenDialog::AskForMessages() {
    const State before = state_;
    return Ask({"", kMessageFilter, ""}, before);
}

std::optional<std::string> DeviceOpenDialog::AskForMap(const std::string& title) {
    // The new title remains afterwards, but the map filter gives way to the earlier one.
    return Ask({title, kMapFilter, ""}, {title, state_.filter, ""});
}

} // namespace console
