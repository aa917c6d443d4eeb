#pragma once

#include "console/display/ConsolePage.h"
#include "console/shell/CMainForm.h"

namespace console {

using namespace platform;

// What a command left behind inside the main window, for the window's tests only.
class MainFormProbe {
public:
    explicit MainFormProbe(TMainForm& form) : form_(form) {}

    const std::string& StartFolder() const { return form_.startFolder_; }
    const SettingsFields& Fields() const { return form_.fields_; }
    const std::string& CalibrationFile() const { return form_.calibrationFile_; }
    bool CalibrationEnabled() const { return form_.calibrationEnabled_; }
    // The program never switches calibration on.
    void SetCalibrationEnabled(bool enabled) { form_.calibrationEnabled_ = enabled; }
    const CalibrationDevice* Calibration() const { return form_.calibration_.get(); }
    Tabella* CalibrationSet() const { return form_.calibrationSet_.get(); }
    const std::string& MapFile() const { return form_.mapFile_; }
    const MessageList& Messages() const { return form_.messages_; }
    const ConsoleDevice* Device() const { return form_.device_.get(); }
    PacchettoCons* ConsolePacket() const { return form_.consolePacket_.get(); }
    PannelloVisore* Viewer() const { return form_.consolePage_->Viewer(); }
    TFormPerVis* FormPerVis() const { return form_.consolePage_->DataWindow(); }
    const MenuKeys* Keys() const { return form_.menuKeys_; }
    ConsoleRun& Run() const { return form_.run_; }
    const TMainForm::FileDialogState& DeviceOpenDialog() const { return form_.deviceDialog_; }

private:
    TMainForm& form_;
};

inline MainFormProbe Probe(TMainForm& form) {
    return MainFormProbe(form);
}

} // namespace console
