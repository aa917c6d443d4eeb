/*
 * Builds a question function without state that asks through the application's dialogs and is true
 * for the answer Yes.
 */
#include "console/calibration/TransferQuestion.h"

#include "platform/ui/Dialogs.h"

namespace console {

using namespace platform;

YesNoQuestion TransferQuestion() {
    return [](const std::string& text, const std::string& title) {
        return AppDialogs().Message(text, title, Dialogs::Icon::Warning, Dialogs::Buttons::YesNo) ==
               Dialogs::Answer::Yes;
    };
}

} // namespace console
