/*
 * Carries out the start steps common to both programs and prints their errors to standard error,
 * except for EnterUserFolder, which returns its reason to the caller. Parse yields the options
 * that the other steps take. The trace has to start after EnterUserFolder, which may change the
 * current folder and rewrite a relative trace path to match.
 */
#include "console/shell/ShellEntry.h"

#include "console/shell/LoadMessages.h"
#include "console/shell/StartFolder.h"
#include "platform/cli/CommandLine.h"
#include "platform/files/Files.h"
#include "platform/serial/PortNames.h"
#include "platform/serial/SerialTrace.h"

#include <exception>
#include <iostream>
#include <stdexcept>

namespace console {

using namespace platform;

std::optional<ShellOptions> ShellEntry::Parse(int argc, char** argv) {
    try {
        return ShellOptions::Parse({argv + 1, argv + argc});
    } catch (const std::exception& error) {
        std::cerr << "dravina: " << error.what() << "\n" << TryHelp("dravina");
        return std::nullopt;
    }
}

bool ShellEntry::NeedsWindowProgram(const ShellOptions& options) {
    // Help, version and the CSV export win over everything else: "report --help" needs no window
    // program, "view a.tut" does, and "view a.tut --csv a.csv" does not.
    if (options.help || options.version || !options.viewCsv.empty())
        return false;
    return !options.command || options.command->kind == HeadlessCommand::Kind::Report;
}

std::optional<int> ShellEntry::Apply(ShellOptions& options) {
    try {
        // Mappings and the start folder are handled before the help and version texts, so a bad
        // one gives status 2 even beside --help.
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
    return std::nullopt;
}

std::string ShellEntry::EnterUserFolder(ShellOptions& options) {
    // Without a start folder the console may work in the user's data folder; the names on the
    // command line still mean what they meant in the shell's folder.
    if (!options.startFolder.empty() || !options.view.empty())
        return {};
    // Taken before Enter, which may change the folder; afterwards the relative names could no
    // longer be traced back to where they were typed.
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
        return error.what();
    }
    return {};
}

bool ShellEntry::StartTrace(const ShellOptions& options) {
    if (options.trace.empty())
        return true;
    std::string reason;
    if (SerialTrace::Start(options.trace, "dravina", reason))
        return true;
    std::cerr << "dravina: cannot open the trace file " << options.trace << ": " << reason << "\n";
    return false;
}

void ShellEntry::LoadInstalledEnglish(MessageList& messages) {
    const std::string shipped = InstalledDataFolder();
    // The result is dropped because a missing file simply leaves the list empty. Without an
    // installed data folder the list is not touched at all.
    if (!shipped.empty())
        LoadConsoleMessages(shipped + "/English.dvl", messages);
}

} // namespace console
