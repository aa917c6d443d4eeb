#include "flasher/CMainForm.h"
#include "flasher/FlasherIcon.h"
#include "flasher/HeadlessCheck.h"
#include "flasher/HeadlessDownload.h"
#include "flasher/HeadlessOptions.h"
#include "platform/StopRequest.h"
#include "platform/cli/CommandLine.h"
#include "platform/production/ProductionSettings.h"
#include "platform/production/RecordSender.h"
#include "platform/serial/PortNames.h"
#include "platform/serial/SerialTrace.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>

#include <exception>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace flasher;
using namespace platform;

int main(int argc, char** argv) {
    HeadlessOptions options;
    try {
        options = HeadlessOptions::Parse({argv + 1, argv + argc});
        for (const std::string& mapping : options.portMappings)
            if (!PortNames::AddMapping(mapping))
                throw std::invalid_argument(PortNames::MappingError(mapping));
    } catch (const std::exception& error) {
        std::cerr << "fessolt: " << error.what() << "\n" << TryHelp("fessolt");
        return 2;
    }
    if (options.help) {
        std::cout << HeadlessOptions::Help();
        return 0;
    }
    if (options.version) {
        std::cout << HeadlessOptions::Version();
        return 0;
    }
    if (!options.checkFile.empty())
        return RunHeadlessCheck(options.checkFile, options.cpuCode, options.kernelsFolder,
                                std::cout, std::cerr);
    if (!options.tracePath.empty()) {
        std::string reason;
        if (!SerialTrace::Start(options.tracePath, "fessolt", reason)) {
            std::cerr << "fessolt: cannot open the trace file " << options.tracePath << ": "
                      << reason << "\n";
            return 2;
        }
    }
    if (!options.downloadFile.empty()) {
        // Qt SQL finds its store drivers through the application.
        QCoreApplication core(argc, argv);
        const auto style = options.quiet                  ? HeadlessDownload::Style::Quiet
                           : ::isatty(STDOUT_FILENO) != 0 ? HeadlessDownload::Style::Terminal
                                                          : HeadlessDownload::Style::Lines;
        HeadlessDownload download(std::cout, std::cerr, style);
        download.KeepRecords(ProductionSettings::Load(options.recordDb));
        download.KernelsFrom(options.kernelsFolder);
        download.NameEcu(options.ecu);
        return download.Run(options.downloadFile, options.cpuCode, options.portName);
    }

    if (Application::DisplayMissing(argc, argv)) {
        std::cerr << Application::NoDisplayText("fessolt",
                                                "fessolt --download FILE and fessolt --check FILE");
        return 2;
    }
    Application app(argc, argv);
    Application::SetTitle("Fessolt");
    app.setWindowIcon(FlasherIcon());
    InitFormatsFromSystemLocale();
    RecordSender records(ProductionSettings::Load(options.recordDb));
    try {
        TMainForm window;
        window.KernelsFrom(options.kernelsFolder);
        window.NameEcu(options.ecu);
        window.SendRecordsTo(&records);
        // A stop signal stops a download and closes the window, whatever it shows.
        const StopSignals stopSignals(window.StopRequests());
        window.show();
        const int status = app.exec();
        if (const int signal = window.StopRequests().Signal(); signal != 0)
            return 128 + signal;
        return status;
    } catch (const std::exception& error) {
        Application::ShowError(error.what());
        return 1;
    }
}
