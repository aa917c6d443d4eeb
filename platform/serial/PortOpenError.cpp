/*
 * Builds the one line a user reads when a port did not open: the device, the cause's sentence, the
 * system's reason where there is one to add, and the processes holding the device. The sentences
 * come in as parameters, so a caller can pass its own wording, while the header's short overload
 * passes the English ones from here.
 */
#include "platform/serial/PortOpenError.h"

#include <system_error>

namespace platform {

std::string_view PortOpenCauseText(PortOpenCause cause) {
    switch (cause) {
    case PortOpenCause::Busy:
        return "The device is already in use, by another program or by a console run.";
    case PortOpenCause::ExclusiveLeft:
        return "The device is in exclusive mode, but no program of this user holds it: another "
               "user's program has it, or a program that ended abruptly left the mode behind. To "
               "free it, unplug the adapter and plug it in again (for a pseudo-terminal, restart "
               "the program at its other end), or open it once as root.";
    case PortOpenCause::NotFound:
        return "There is no such device; check that the adapter is plugged in.";
    case PortOpenCause::NoPermission:
        return "Permission denied; add your user to the dialout group, then log in again.";
    case PortOpenCause::NotSerial:
        return "This is not a serial device.";
    case PortOpenCause::UnknownName:
        return "This is neither a port name (COM1 ...) nor a device path.";
    // None shares the text below but it never shows: PortOpenDetail returns an empty line for None
    // before using it.
    case PortOpenCause::None:
    case PortOpenCause::Other:
        break;
    }
    // Ends in a colon and a space because PortOpenDetail appends the system's message directly.
    return "The device cannot be opened: ";
}

std::string_view PortHoldersText() {
    return "It is in use by";
}

std::string PortHolderList(const std::vector<PortHolder>& holders) {
    std::string list;
    for (const PortHolder& holder : holders) {
        if (!list.empty())
            list += ", ";
        list += holder.name + " (pid " + std::to_string(holder.pid) + ")";
    }
    return list;
}

std::string PortOpenDetail(const PortOpenError& error, std::string_view causeText,
                           std::string_view holdersText) {
    if (error.cause == PortOpenCause::None)
        return {};
    std::string line = error.device + ": ";
    line += causeText;
    if (error.cause == PortOpenCause::Other)
        line += std::system_category().message(error.systemError);
    // With minicom as pid 2301 the line gains " It is in use by minicom (pid 2301)."; without
    // holders the cause's sentence stands alone.
    if (!error.holders.empty()) {
        line += ' ';
        line += holdersText;
        line += ' ' + PortHolderList(error.holders) + '.';
    }
    return line;
}

} // namespace platform
