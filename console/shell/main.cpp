#include "console/display/ConsoleIcon.h"
#include "console/display/RecordingViewer.h"
#include "console/headless/HeadlessConsole.h"
#include "console/shell/CMainForm.h"
#include "console/shell/LoadMessages.h"
#include "console/shell/ShellOptions.h"
#include "console/shell/StartFolder.h"
#include "console/trend/RecordingExport.h"
#include "platform/StopRequest.h"
#include "platform/cli/CommandLine.h"
#include "platform/files/Files.h"
#include "platform/production/ProductionSettings.h"
#include "platform/production/RecordSender.h"
#include "platform/serial/PortNames.h"
#include "platform/serial/SerialTrace.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

using namespace console;
using namespace platform;

int main(int argc, char** argv) {
    ShellOptions options;
    try {
        options = ShellOptions::Parse({argv + 1, argv + argc});
        for (const std::string& mapping : options.portMappings)
            if (!PortNames::AddMapping(mapping))
                throw std::invalid_argument(PortNames::MappingError(mapping));
        if (!options.startFolder.empty() && !SetCurrentFolder(options.startFolder))
            throw std::invalid_argument("cannot enter the start folder \"" + options.startFolder +
                                        "\"");
    } catch (const std::exception& error) {
        std::cerr << "dravina: " << error.what() << "\n" << TryHelp("dravina");
        return 2;
    }
    if (options.help) {
        std::cout << ShellOptions::Help();
        return 0;
    }
    if (options.version) {
        std::cout << ShellOptions::Version();
        return 0;
    }
    if (!options.command && options.viewCsv.empty() && Application::DisplayMissing(argc, argv)) {
        std::cerr << Application::NoDisplayText(
            "dravina", "dravina identify, diagnostics, eol read, eol write, live, record, "
                       "history, report and view FILE --csv OUT");
        return 2;
    }

    // Without a start folder the console may work in the user's data folder; the names on the
    // command line still mean what they meant in the shell's folder.
    std::string startError;
    if (options.startFolder.empty() && options.view.empty()) {
        const std::string shell = CurrentFolder();
        try {
            const StartFolder::Prepared prepared = StartFolder::Enter(options.userFolder);
            for (const std::string& missing : prepared.notSeeded)
                std::cerr << "dravina: cannot copy an installed file: " << missing << "\n";
            for (const std::string& edited : prepared.keptEdited)
                std::cerr << "dravina: the installed " << FileNamePart(edited)
                          << " has changed; your edited copy " << edited << " is kept as it is\n";
            if (!shell.empty() && CurrentFolder() != shell)
                options.AnchorPaths(shell);
        } catch (const std::exception& error) {
            startError = error.what();
        }
    }
    if (options.command && !startError.empty()) {
        std::cerr << "dravina: " << startError << "\n";
        return 2;
    }

    if (!options.trace.empty()) {
        std::string reason;
        if (!SerialTrace::Start(options.trace, "dravina", reason)) {
            std::cerr << "dravina: cannot open the trace file " << options.trace << ": " << reason
                      << "\n";
            return 2;
        }
    }
    if (!options.viewCsv.empty()) {
        QCoreApplication app(argc, argv);
        InitFormatsFromSystemLocale();
        MessageList messages;
        const std::string shipped = InstalledDataFolder();
        if (!shipped.empty())
            LoadConsoleMessages(shipped + "/English.dvl", messages);
        return RecordingExport::Run(options.view, options.viewCsv, messages, std::cerr);
    }
    if (options.command) {
        // No window system: a station without a display runs it as well. The service sheet
        // lays out its text with Qt's fonts, which want a GUI application: one that never
        // shows anything.
        const bool sheet = options.command->kind == HeadlessCommand::Kind::Report;
        if (sheet)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        const std::unique_ptr<QCoreApplication> app =
            sheet ? std::make_unique<QGuiApplication>(argc, argv)
                  : std::make_unique<QCoreApplication>(argc, argv);
        InitFormatsFromSystemLocale();
        HeadlessConsole command(options, std::cout, std::cerr);
        return command.Run();
    }

    Application app(argc, argv);
    Application::SetTitle("Tollmar");
    app.setWindowIcon(ConsoleIcon());
    InitFormatsFromSystemLocale();
    if (!startError.empty()) {
        Application::ShowError(startError);
        return 1;
    }
    if (!options.view.empty()) {
        // The texts of the installed English file; the viewer has its own where it lacks them.
        MessageList messages;
        const std::string shipped = InstalledDataFolder();
        if (!shipped.empty())
            LoadConsoleMessages(shipped + "/English.dvl", messages);
        if (!TRecordingViewer::Open(nullptr, messages, options.view))
            return 1;
        return app.exec();
    }
    // The window's production records are written beside it; those still on their way when it
    // closes are written before the program ends.
    const ProductionSettings production = ProductionSettings::Load(options.recordDb);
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
