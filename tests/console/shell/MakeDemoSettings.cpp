// Writes a settings file C_Cns.cfg for a start folder: make_demo_settings FOLDER DEVICE MESSAGES
// The console then opens DEVICE with the texts of MESSAGES on COM1.
#include "console/shell/ConsoleSettings.h"

#include <exception>
#include <iostream>

using namespace console;
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_demo_settings FOLDER DEVICE MESSAGES\n";
        return 2;
    }
    try {
        ConsoleSettings settings;
        settings.Open(argv[1]);
        SettingsFields fields;
        settings.ReadSettings(fields);
        fields.ConsoleDeviceFile = argv[2];
        fields.MessagesFile = argv[3];
        fields.SerialSettings.portName = "COM1";
        settings.WriteSettings(fields, nullptr);
    } catch (const std::exception& error) {
        std::cerr << "make_demo_settings: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
