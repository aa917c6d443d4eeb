// dravina-window: the console's windows and the service sheet's PDF, which need Qt's GUI
// libraries; the command program dravina becomes this one for them, with the same arguments.

#include "console/display/ConsoleIcon.h"
#include "console/display/RecordingViewer.h"
#include "console/headless/CommandOutput.h"
#include "console/headless/ReportCommand.h"
#include "console/messages/MessageList.h"
#include "console/shell/CMainForm.h"
#include "console/shell/ShellEntry.h"
#include "console/shell/ShellOptions.h"
#include "platform/StopRequest.h"
#include "platform/production/ProductionSettings.h"
#include "platform/production/RecordSender.h"
#include "platform/ui/Application.h"

#include <QGuiApplication>

#include <exception>
#include <iostream>
#include <optional>
#include <string>

using namespace console;
using namespace platform;

namespace {

// The service sheet lays out its text with Qt's fonts, which want a GUI application: one that
// never shows anything, so a station without a display prints it as well.
int PrintServiceSheet(int argc, char** argv, const ShellOptions& options) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InitFormatsFromSystemLocale();
    CommandOutput output(options, std::cout, std::cerr);
    return ReportCommand::Run(options, output);
}

} // namespace

int main(int argc, char** argv) {
    std::optional<ShellOptions> options = ShellEntry::Parse(argc, argv);
    if (!options)
        return 2;
    if (!ShellEntry::NeedsWindowProgram(*options) && !options->help && !options->version) {
        std::cerr << "dravina-window: runs the windows and dravina report; dravina runs the "
                     "other commands\n";
        return 2;
    }
    if (const std::optional<int> status = ShellEntry::Apply(*options))
        return *status;
    if (!options->command && Application::DisplayMissing(argc, argv)) {
        std::cerr << Application::NoDisplayText(
            "dravina", "dravina identify, diagnostics, eol read, eol write, live, record, "
                       "history, report and view FILE --csv OUT");
        return 2;
    }

    const std::string startError = ShellEntry::EnterUserFolder(*options);
    if (options->command && !startError.empty()) {
        std::cerr << "dravina: " << startError << "\n";
        return 2;
    }
    if (!ShellEntry::StartTrace(*options))
        return 2;
    if (options->command)
        return PrintServiceSheet(argc, argv, *options);

    Application app(argc, argv);
    Application::SetTitle("Tollmar");
    app.setWindowIcon(ConsoleIcon());
    InitFormatsFromSystemLocale();
    if (!startError.empty()) {
        Application::ShowError(startError);
        return 1;
    }
    if (!options->view.empty()) {
        // The texts of the installed English file; the viewer has its own where it lacks them.
        MessageList messages;
        ShellEntry::LoadInstalledEnglish(messages);
        if (!TRecordingViewer::Open(nullptr, messages, options->view))
            return 1;
        return app.exec();
    }
    // The window's production records are written beside it; those still on their way when it
    // closes are written before the program ends.
    const ProductionSettings production = ProductionSettings::Load(options->recordDb);
    RecordSender records(production);
    // An error that ends the start-up is shown in the error box; the program then ends quietly.
    try {
        TMainForm window;
        if (window.Closed())
            return 0;
        window.SendRecordsTo(&records);
        window.ReadRecordsFrom(production);
        // A stop signal stops the console and closes the window, whatever it shows.
        const StopSignals stopSignals(window.StopRequests());
        window.show();
        app.exec();
        if (const int signal = window.StopRequests().Signal(); signal != 0)
            return 128 + signal;
    } catch (const std::exception& error) {
        Application::ShowError(error.what());
    }
    return 0;
}
