/*
 * Turns the two enums into the fixed texts a record stores and begins a record with them, its port
 * name resolved to a device where that is possible. Neither switch has a default case, so a
 * compiler that warns of unhandled enumerators points at one added without its text.
 */
#include "platform/production/OperationRecord.h"

#include "platform/serial/PortNames.h"

namespace platform {

const char* ProgramName(Program program) {
    switch (program) {
    case Program::Dravina:
        return "dravina";
    case Program::Fessolt:
        return "fessolt";
    }
    // Reached only by a value outside the enumerators, which gets an empty name.
    return "";
}

const char* OperationName(Operation operation) {
    switch (operation) {
    case Operation::Download:
        return "download";
    case Operation::EolWrite:
        return "eol_write";
    case Operation::EolReset:
        return "eol_reset";
    case Operation::ThrottleMinWrite:
        return "throttle_min_write";
    case Operation::ThrottleMaxWrite:
        return "throttle_max_write";
    case Operation::TroubleCodesClear:
        return "trouble_codes_clear";
    case Operation::Identify:
        return "identify";
    }
    return "";
}

ProductionRecord BeginRecord(Program program, Operation operation, const std::string& portName) {
    ProductionRecord record =
        ProductionRecord::Begin(ProgramName(program), OperationName(operation));
    // A name that stands for no device is kept as it was given.
    record.portDevice = PortNames::Resolve(portName).value_or(portName);
    return record;
}

} // namespace platform
