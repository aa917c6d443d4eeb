// dravina: the commands, on Qt Core alone; a window start and the service sheet replace this
// process with the window program.

#include "console/headless/HeadlessConsole.h"
#include "console/messages/MessageList.h"
#include "console/shell/ShellEntry.h"
#include "console/shell/ShellOptions.h"
#include "console/shell/WindowProgram.h"
#include "console/trend/RecordingExport.h"
#include "platform/qt/QtFormats.h"

#include <QCoreApplication>

#include <iostream>
#include <optional>
#include <string>

using namespace console;
using namespace platform;

int main(int argc, char** argv) {
    std::optional<ShellOptions> options = ShellEntry::Parse(argc, argv);
    if (!options)
        return 2;
    // Before any step that changes the process: the window program takes them all again.
    if (ShellEntry::NeedsWindowProgram(*options))
        return WindowProgram::Replace(argv);
    if (const std::optional<int> status = ShellEntry::Apply(*options))
        return *status;

    if (const std::string startError = ShellEntry::EnterUserFolder(*options);
        !startError.empty() && options->command) {
        std::cerr << "dravina: " << startError << "\n";
        return 2;
    }
    if (!ShellEntry::StartTrace(*options))
        return 2;

    QCoreApplication app(argc, argv);
    InitFormatsFromSystemLocale();
    if (!options->viewCsv.empty()) {
        MessageList messages;
        ShellEntry::LoadInstalledEnglish(messages);
        return RecordingExport::Run(options->view, options->viewCsv, messages, std::cerr);
    }
    // No window system: a station without a display runs it as well.
    HeadlessConsole command(*options, std::cout, std::cerr);
    return command.Run();
}
