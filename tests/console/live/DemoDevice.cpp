#include "DemoDevice.h"

#include "DeviceRows.h"

using namespace device_rows;
using namespace platform;

void FillDemoDevice(AppCfg& doc) {
    AddTable(
        doc, kDemoTableName,
        {
            // Serial line: port, baud rate, byte size, stop bits, parity, block size.
            {{"CODICE_OGGETTO", "8"},
             {"NOME_OGGETTO", "COM1"},
             {"TIPO_OGGETTO", "40"},
             {"NUMERO_POSIZIONE", "19200"},
             {"NUMERO_GRUPPO", "8"},
             {"TASTO_INCR", "1"},
             {"TASTO_DECR", "0"}},
            // Throttle sensor: raw reading address, write after OK, calibration variables.
            {{"CODICE_OGGETTO", "9"},
             {"NOME_MAX", "00020A10"},
             {"NUMERO_POSIZIONE", "1"},
             {"LABEL_INCR", "TPS_RAW_MAX"},
             {"LABEL_DECR", "TPS_RAW_MIN"}},

            // Limits: the engineering value at the lowest and highest raw value of the type.
            // Values are written with ',' or '.' alike.
            Constant("RPM_MAX", "16383,75"), // 0.25 rpm per bit
            Constant("RPM_MIN", "0"),
            Constant("TPS_MAX", "100"),
            Constant("TPS_MIN", "0"),
            Constant("T_MAX", "215"), // signed byte, 1 degree C per bit
            Constant("T_MIN", "-40"),
            Constant("VBAT_MAX", "25,5"), // 0.1 V per bit
            Constant("VBAT_MIN", "0"),
            Constant("LAMBDA_MAX", "2"),
            Constant("LAMBDA_MIN", "0"),
            Constant("TINJ_MAX", "262.14"), // 4 us per bit
            Constant("TINJ_MIN", "0"),
            Constant("ADV_MAX", "63.998046875"), // 1/512 degree per bit
            Constant("ADV_MIN", "-64"),
            Constant("MAP_MAX", "6553,5"), // 0.1 hPa per bit
            Constant("MAP_MIN", "0"),
            Constant("TRIM_MAX", "25"),
            Constant("TRIM_MIN", "-25"),
            Constant("TIME_MAX", "4294967295"), // seconds
                                                // Not a quantity's limit: the rev limiter, for the
                                                // reader of the file.
            Constant("RPM_LIMIT", "11500"),

            // Quantities, in the order a reader of the file groups them; the frame carries them
            // by NUMERO_POSIZIONE. NUMERO_GRUPPO is the number of decimals shown and logged.
            With(Quantity("Engine speed", "RPM_MAX", "RPM_MIN", "0", "1", "1", "0"), "TASTO_INCR",
                 "1"),
            Quantity("Throttle", "TPS_MAX", "TPS_MIN", "0", "0", "2", "1"),
            Quantity("Manifold pressure", "MAP_MAX", "MAP_MIN", "10130", "1", "9", "1"),
            Quantity("Water temp.", "T_MAX", "T_MIN", "0", "3", "3", "0"),
            Quantity("Air temp.", "T_MAX", "T_MIN", "0", "3", "4", "0"),
            Quantity("Battery voltage", "VBAT_MAX", "VBAT_MIN", "120", "0", "5", "1"),
            Quantity("Lambda", "LAMBDA_MAX", "LAMBDA_MIN", "32768", "1", "6", "3"),
            Quantity("Lambda trim", "TRIM_MAX", "TRIM_MIN", "0", "5", "11", "2"),
            Quantity("Injection time", "TINJ_MAX", "TINJ_MIN", "0", "1", "7", "2"),
            Quantity("Ignition advance", "ADV_MAX", "ADV_MIN", "0", "4", "8", "1"),
            Quantity("Idle valve", "TPS_MAX", "TPS_MIN", "0", "0", "10", "0"),
            // No NOME_MIN: a limit that names no constant row reads as 0.
            Quantity("Running time", "TIME_MAX", "", "0", "2", "12", "0"),
        });
}
