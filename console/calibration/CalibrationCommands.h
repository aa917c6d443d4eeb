#pragma once

#include "console/calibration/CalibrationWorkflow.h"
#include "platform/ui/Dialogs.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace console {

class CalibrationSession;
class ConsoleDevice;
class MessageList;
struct SerialSettings;

// The main window's calibration commands on its calibration session: the transfers with their
// progress window and password dialog, the throttle calibration dialog, the save dialogs and the
// boxes each command ends with. No menu entry or button reaches them in this program.
class CalibrationCommands {
public:
    // Where a save dialog starts, asked each time.
    using DialogStart = std::function<std::string()>;

    // `owner` parents the windows; everything else is the owner's and must outlive this.
    CalibrationCommands(QWidget* owner, CalibrationSession& calibration,
                        const MessageList& messages, const SerialSettings& serial,
                        DialogStart dialogStart);

    // The box a calibration step or command ends with, and its answer.
    static platform::Dialogs::Answer
    Show(const CalibrationNotice& notice,
         platform::Dialogs::Buttons buttons = platform::Dialogs::Buttons::Ok);
    static void Show(const std::optional<CalibrationNotice>& notice);

    // The map file at `path` against the descriptor `descriptorFile` and the ECU; true when it
    // is the current map now.
    bool OpenMap(const std::string& descriptorFile, const std::string& path);
    // The set into the current map file, or into a file the save dialog names.
    void Save();
    void SaveAs();
    // The throttle calibration dialog on `device`, then the set into the ECU and, when the user
    // wants it, into a map file.
    void Throttle(const ConsoleDevice* device);
    // Before the program ends, with a current map: the question whether to save it, and the
    // save on Yes.
    void OfferToSave();

private:
    std::string Message(int n) const;

    QWidget* owner_;
    CalibrationSession& calibration_;
    const MessageList& messages_;
    const SerialSettings& serial_;
    DialogStart dialogStart_;
};

} // namespace console
