/*
 * Carries out the calibration commands by calling the CalibrationSession and showing the notices
 * it returns. Transfers run under a busy cursor with a progress window and the password prompt at
 * hand. Throttle has the longest path: its dialog puts the new values into the set, the session
 * handles the writing, and the user may then save the result to a map file.
 */
#include "console/calibration/CalibrationCommands.h"

#include "console/calibration/CPasswordForm.h"
#include "console/calibration/CTPSCalibration.h"
#include "console/calibration/CalibrationDevice.h"
#include "console/calibration/CalibrationSession.h"
#include "console/calibration/TransferProgress.h"
#include "console/calibration/TransferQuestion.h"
#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/QtFilter.h"

#include <utility>

namespace console {

using namespace platform;

namespace {

const std::string kMapSaveFilter = "Files Mappa (*.mpp)|*.mpp;*.MPP";

} // namespace

CalibrationCommands::CalibrationCommands(QWidget* owner, CalibrationSession& calibration,
                                         const MessageList& messages, const SerialSettings& serial,
                                         DialogStart dialogStart)
    : owner_(owner), calibration_(calibration), messages_(messages), serial_(serial),
      dialogStart_(std::move(dialogStart)) {}

Dialogs::Answer CalibrationCommands::Show(const CalibrationNotice& notice,
                                          Dialogs::Buttons buttons) {
    // A notice of a kind other than Error or Warning keeps the information icon.
    Dialogs::Icon icon = Dialogs::Icon::Information;
    if (notice.kind == CalibrationNotice::Kind::Error)
        icon = Dialogs::Icon::Error;
    else if (notice.kind == CalibrationNotice::Kind::Warning)
        icon = Dialogs::Icon::Warning;
    return AppDialogs().Message(notice.text, notice.caption, icon, buttons);
}

// An empty notice means there is nothing to tell, so no box appears.
void CalibrationCommands::Show(const std::optional<CalibrationNotice>& notice) {
    if (notice)
        Show(*notice);
}

std::string CalibrationCommands::Message(int n) const {
    return Text(messages_, n);
}

bool CalibrationCommands::OpenMap(const std::string& descriptorFile, const std::string& path) {
    // The lambda's scope ends the busy cursor and the progress window before the box with the
    // result is shown.
    const MapOpening opening = [&] {
        BusyCursor busy;
        TransferProgress progress(owner_);
        return calibration_.OpenMap(descriptorFile, path, progress, TPasswordForm::Prompt(owner_));
    }();
    Show(opening.notice);
    return opening.Current();
}

void CalibrationCommands::Save() {
    Show(calibration_.SaveMap().notice);
}

void CalibrationCommands::SaveAs() {
    // A cancelled dialog gives no path; the command then ends without saving and without a box.
    if (const auto path = AppDialogs().SaveFile(Message(Msg::SaveMapFileAs),
                                                QtFilter(kMapSaveFilter), dialogStart_()))
        Show(calibration_.SaveMapAs(*path).notice);
}

void CalibrationCommands::Throttle(const ConsoleDevice* device) {
    const CalibrationDevice* descriptor = calibration_.Device();
    TTPSCalibrationForm dialog(owner_);
    // Without a descriptor the dialog gets null elements and zero counts, and closes itself with a
    // warning.
    dialog.Prepare(descriptor ? &descriptor->Elements() : nullptr, calibration_.Set(),
                   descriptor ? descriptor->BlockCount() : 0, &serial_,
                   descriptor ? descriptor->ElementCount() : 0, device, &messages_);
    // OK is accepted even without a set, when there is nothing to write, hence the second test. On
    // OK the dialog has already stored its values into the set.
    if (dialog.exec() != QDialog::Accepted || !calibration_.Set())
        return;
    const ThrottleWriting writing = [&] {
        BusyCursor busy;
        TransferProgress progress(owner_);
        return calibration_.WriteThrottle(dialog.WriteAfterOk(), progress, TransferQuestion(),
                                          TPasswordForm::Prompt(owner_));
    }();
    Show(writing.notice);
    // The question is put only when the writing offers a save; any answer but Yes ends the command
    // here.
    if (!writing.OffersSave() ||
        Show(calibration_.ThrottleSaveQuestion(), Dialogs::Buttons::YesNo) != Dialogs::Answer::Yes)
        return;
    if (const auto path = AppDialogs().SaveFile(Message(Msg::SaveMapFile), QtFilter(kMapSaveFilter),
                                                dialogStart_()))
        Show(calibration_.SaveThrottleMap(*path).notice);
}

void CalibrationCommands::OfferToSave() {
    // Without a question from the session nothing is asked and nothing is saved.
    const std::optional<CalibrationNotice> question = calibration_.SaveMapQuestion();
    if (question && Show(*question, Dialogs::Buttons::YesNo) == Dialogs::Answer::Yes)
        Save();
}

} // namespace console
