#pragma once

#include "platform/production/ProductionRecord.h"

#include <string>

namespace platform {

// The programs whose operations leave production records.
enum class Program { Dravina, Fessolt };

// The operations that leave one: those that change an ECU, and the console's identification.
enum class Operation {
    Download,
    EolWrite,
    EolReset,
    ThrottleMinWrite,
    ThrottleMaxWrite,
    TroubleCodesClear,
    Identify,
};

// The names the store keeps: "dravina", "fessolt"; "download", "eol_write", "eol_reset",
// "throttle_min_write", "throttle_max_write", "trouble_codes_clear", "identify".
const char* ProgramName(Program program);
const char* OperationName(Operation operation);

// The record of `operation` by `program`, begun now (stamped as ProductionRecord::Begin stamps
// it), on the device that the port's name stands for ("COM1", a device's path).
ProductionRecord BeginRecord(Program program, Operation operation, const std::string& portName);

} // namespace platform
