#pragma once

#include "console/display/ConsolePage.h"
#include "console/shell/CMainForm.h"

namespace console {

using namespace platform;

// What only the main window shows, for the window's tests: its display, its keys, its run and
// its device dialog. What it works on is its Session().
class MainFormProbe {
public:
    explicit MainFormProbe(TMainForm& form) : form_(form) {}

    PannelloVisore* Viewer() const { return form_.consolePage_->Viewer(); }
    TFormPerVis* FormPerVis() const { return form_.consolePage_->DataWindow(); }
    const MenuKeys* Keys() const { return form_.menuKeys_; }
    ConsoleRun& Run() const { return form_.run_; }
    const console::DeviceOpenDialog::State& DeviceOpenDialog() const {
        return form_.deviceDialog_.Current();
    }
    // The program never switches calibration on.
    void SetCalibrationEnabled(bool enabled) { form_.session_.Calibration().SetEnabled(enabled); }

private:
    TMainForm& form_;
};

inline MainFormProbe Probe(TMainForm& form) {
    return MainFormProbe(form);
}

} // namespace console
