/*
 * Turns the argument list into a ShellOptions value, and holds the help and version texts. Parse
 * reads the arguments against one of two option tables, checks single values as it stores them,
 * turns the plain words into a view file or, through CommandOf, a command, and lets CheckFits
 * judge the combination last. The checks made here throw std::invalid_argument with a text meant
 * for the user, which ShellEntry::Parse prints. Paths are kept as typed; AnchorPaths is a
 * separate, later step for a caller that changes the current folder.
 */
#include "console/shell/ShellOptions.h"

#include "platform/cli/CommandLine.h"
#include "platform/production/ProductionStore.h"
#include "platform/production/StoreAddress.h"

#include <Version.h>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace console {

using namespace platform;

namespace {

// Both command lines are built with this function, so an argument outside their tables is worded
// the same way for view and for the other forms.
std::string Refusal(const std::string& argument) {
    return "unknown argument \"" + argument + "\"";
}

using Kind = HeadlessCommand::Kind;

// Expects at least one word, since it takes the front at once; Parse calls it only with a
// non-empty list. The name put into the result is what CheckFits later quotes in its errors, so
// the two eol forms carry both of their words.
HeadlessCommand CommandOf(const std::vector<std::string>& words) {
    const std::string& first = words.front();
    // For the commands of a single word. "live 10" is refused with the stray "10" quoted, which
    // catches a value typed without its option.
    auto alone = [&](Kind kind) {
        if (words.size() > 1)
            throw std::invalid_argument(first + " takes no argument \"" + words[1] + "\"");
        return HeadlessCommand{kind, first, {}};
    };
    if (first == "identify")
        return alone(Kind::Identify);
    if (first == "diagnostics")
        return alone(Kind::Diagnostics);
    if (first == "live")
        return alone(Kind::Live);
    if (first == "record")
        return alone(Kind::Record);
    if (first == "history")
        return alone(Kind::History);
    if (first == "report")
        return alone(Kind::Report);
    if (first != "eol")
        throw std::invalid_argument("unknown command \"" + first + "\"");
    // The count is tested before words[1] is read; a bare "eol" would otherwise index past the
    // end.
    if (words.size() < 2)
        throw std::invalid_argument("eol wants read or write FILE");
    if (words[1] == "read") {
        if (words.size() > 2)
            throw std::invalid_argument("eol read takes no argument \"" + words[2] + "\"");
        return {Kind::EndOfLineRead, "eol read", {}};
    }
    if (words[1] != "write")
        throw std::invalid_argument("eol wants read or write FILE, not \"" + words[1] + "\"");
    // Exactly three words: "eol write" lacks its file and "eol write a b" has one too many, and
    // both get the same message. The file is only named here, not opened.
    if (words.size() != 3)
        throw std::invalid_argument("eol write wants one FILE");
    return {Kind::EndOfLineWrite, "eol write", words[2]};
}

double Seconds(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "10s" is caught by the test for
    // the end of the text, and an empty text by the error code. It also reads "inf" and "nan" as
    // numbers; nan would slip through both comparisons, hence isfinite. "1e3" is accepted as 1000,
    // while 0, negative numbers and anything over 1e7 are refused.
    if (error != std::errc() || at != end || !std::isfinite(value) || value <= 0 || value > 1e7)
        throw std::invalid_argument("--seconds wants a number of seconds above 0, not \"" + text +
                                    "\"");
    return value;
}

// The option, when the command (none: the window) does not take it.
void CheckFits(const ShellOptions& o, const std::vector<CommandLine::Given>& given) {
    const bool command = o.command.has_value();
    // Identify is only a filler when there is no command. Each test of kind below is therefore
    // joined with a test of command, and a new one must be too, or the window would be treated as
    // identify.
    const Kind kind = command ? o.command->kind : Kind::Identify;
    const std::string where = command          ? o.command->name
                              : o.view.empty() ? std::string("the window")
                                               : std::string("view");
    // Walks the options as given rather than the stored fields, so that an option is judged even
    // when its value equals the default.
    for (const auto& [option, value] : given) {
        // An option without a branch below goes with every form, as --port, --start-folder and
        // --record-db do. A new option that belongs to some commands only needs its own branch
        // here.
        bool fits = true;
        if (option == "--json")
            fits = command;
        else if (option == "--messages")
            fits = command && kind != Kind::History;
        else if (option == "--device")
            fits = command && kind != Kind::History && kind != Kind::Report;
        else if (option == "--clear")
            fits = command && kind == Kind::Diagnostics;
        else if (option == "--seconds")
            fits = command && (kind == Kind::Live || kind == Kind::Record);
        else if (option == "--folder")
            fits = command && kind == Kind::Record;
        else if (option == "--engine" || option == "--frame")
            fits = command && (kind == Kind::History || kind == Kind::Report);
        else if (option == "--since" || option == "--csv")
            fits = command && kind == Kind::History;
        else if (option == "--pdf")
            fits = command && kind == Kind::Report;
        else if (option == "--trace")
            fits = !command || (kind != Kind::History && kind != Kind::Report);
        else if (option == "--user-folder")
            fits = o.view.empty();
        // The chain above allows --csv for history alone; this adds view's form, recognised by its
        // file name. In "--csv view a.tut" the word view is first taken as the option's value, so
        // the plain table is used, --csv becomes a switch, viewCsv stays empty and the line is
        // refused.
        if (option == "--csv" && !command && !o.viewCsv.empty())
            fits = true;
        if (!fits)
            throw std::invalid_argument(option + " does not go with " + where);
    }
    if (command && kind == Kind::History) {
        // Each comparison counts as 0 or 1, so "--engine 5 --frame 7" adds up to 2 and is refused.
        // No filter at all is allowed.
        if ((!o.engine.empty()) + (!o.frame.empty()) + (!o.since.empty()) > 1)
            throw std::invalid_argument("history takes one of --engine, --frame and --since");
        if (o.csv && o.json)
            throw std::invalid_argument("history prints --json or --csv, not both");
    }
    if (command && kind == Kind::Report) {
        // An empty text counts as not given, both for the engine and for the PDF. --frame stays
        // optional here.
        if (o.engine.empty())
            throw std::invalid_argument("report wants --engine N");
        if (o.pdf.empty())
            throw std::invalid_argument("report wants --pdf FILE");
    }
}

std::string Since(const std::string& text) {
    // The time is worked out only to test the text; the options keep the text itself, as typed.
    if (!ProductionStore::SinceTime(text))
        throw std::invalid_argument("--since wants a date YYYY-MM-DD or a time "
                                    "YYYY-MM-DDThh:mm:ssZ, not \"" +
                                    text + "\"");
    return text;
}

std::string Store(const std::string& text) {
    // Parsed for the sake of its errors, so that an address it refuses fails while the command
    // line is read. The result is dropped, and AnchorPaths parses the text again to learn the kind
    // of store.
    StoreAddress::Parse(text);
    return text;
}

// Every form's options. view's --csv names a file and it makes no sheet; history's --csv is a
// switch.
std::vector<CommandLine::Option> Options(bool view) {
    // The names stand here without dashes but come back from a reading with them, which is how
    // CheckFits and Parse compare them. An option added here needs a branch in Parse, since its
    // final branches take whatever is left as --csv, and a line in Help.
    std::vector<CommandLine::Option> options = {{"help", false, "h"},
                                                {"version"},
                                                {"port", true},
                                                {"start-folder", true},
                                                {"user-folder"},
                                                {"trace", true},
                                                {"device", true},
                                                {"messages", true},
                                                {"json"},
                                                {"clear"},
                                                {"seconds", true},
                                                {"folder", true},
                                                {"record-db", true},
                                                {"engine", true},
                                                {"frame", true},
                                                {"since", true},
                                                {"csv", view}};
    if (!view)
        options.push_back({"pdf", true});
    return options;
}

} // namespace

ShellOptions ShellOptions::Parse(const std::vector<std::string>& args) {
    static const CommandLine viewLine = CommandLine(Options(true), Refusal, true).TakeWords();
    static const CommandLine line = CommandLine(Options(false), Refusal, true).TakeWords();
    // The meaning of --csv depends on the first word, which is known only after reading, so view's
    // table is tried first and just its first word is used. "--csv out.csv view a.tut" gives view,
    // and stays with that table. "--csv history" gives no word, because history was taken as the
    // value; the other table then reads --csv as a switch and history as the command.
    const CommandLine::Reading asView = viewLine.Read(args);
    const bool view = !asView.words.empty() && asView.words.front() == "view";
    const CommandLine::Reading reading = view ? viewLine.Parsed(args) : line.Parsed(args);
    ShellOptions options;
    // Given twice, an option with a value keeps the last one, except --port, which collects them
    // all. The two branches at the end are reached by --csv alone: a file name for view, a switch
    // otherwise.
    for (const auto& [option, value] : reading.given) {
        if (option == "--help")
            options.help = true;
        else if (option == "--version")
            options.version = true;
        else if (option == "--port")
            options.portMappings.push_back(value);
        else if (option == "--start-folder")
            options.startFolder = value;
        else if (option == "--user-folder")
            options.userFolder = true;
        else if (option == "--trace")
            options.trace = value;
        else if (option == "--device")
            options.device = value;
        else if (option == "--messages")
            options.messages = value;
        else if (option == "--json")
            options.json = true;
        else if (option == "--clear")
            options.clear = true;
        else if (option == "--seconds")
            options.seconds = Seconds(value);
        else if (option == "--folder")
            options.folder = value;
        else if (option == "--record-db")
            options.recordDb = Store(value);
        else if (option == "--engine")
            options.engine = value;
        else if (option == "--frame")
            options.frame = value;
        else if (option == "--since")
            options.since = Since(value);
        else if (option == "--pdf")
            options.pdf = value;
        else if (view)
            options.viewCsv = value;
        else
            options.csv = true;
    }
    // Tested on the final reading rather than with the flag, since the plain table can also yield
    // view as its first word.
    if (!reading.words.empty() && reading.words.front() == "view") {
        if (reading.words.size() != 2)
            throw std::invalid_argument("view wants one FILE");
        options.view = reading.words[1];
    } else if (!reading.words.empty()) {
        options.command = CommandOf(reading.words);
    }
    // Asking for help or the version lifts the rules on combinations, so "report --help" works
    // without --engine and --pdf. The words have been checked above in either case.
    if (!options.help && !options.version)
        CheckFits(options, reading.given);
    return options;
}

void ShellOptions::AnchorPaths(const std::string& base) {
    auto anchor = [&](std::string& path) {
        // With the base /home/u, "a.tut" becomes "/home/u/a.tut" and "/tmp/a.tut" stays. An empty
        // path has to stay empty, because that means not given. Nothing is normalised, so "../a"
        // turns into "/home/u/../a".
        if (!path.empty() && path.front() != '/')
            path = base + "/" + path;
    };
    for (std::string* path : {&trace, &device, &messages, &folder, &view, &viewCsv, &pdf})
        anchor(*path);
    // Only "eol write" sets a file; for the other commands it is empty and stays so.
    if (command)
        anchor(command->file);
    // Only an SQLite store is a file name. A folder put before a database address would spoil it,
    // so the kind is asked first.
    if (!recordDb.empty() && StoreAddress::Parse(recordDb).kind == StoreAddress::Kind::SQLite)
        anchor(recordDb);
}

std::string ShellOptions::Help() {
    // A raw string, printed exactly as it stands, line breaks and indentation included. Nothing
    // ties it to the code: a change to Options, CommandOf, CheckFits or the exit statuses has to
    // be repeated here by hand.
    return R"(Usage: dravina [--port COMn=DEVICE]... [--start-folder DIR | --user-folder] [--trace FILE]
  or:  dravina COMMAND [options]
  or:  dravina --help | --version

Without a command, opens the console's window. A command runs one job on the ECU without any
window or display and ends:

  identify                 the presence check and the ECU's three codes, and the console
                           device file for its console code in the current folder
  diagnostics [--clear]    the trouble codes, OK or ERROR; with --clear the ECU clears them
                           and they are read again
  eol read                 the end-of-line block and the hour meter
  eol write FILE           writes the end-of-line fields that the JSON object in FILE names
                           (the names "eol read --json" gives, each with a number, a text or
                           the object it shows) over the block as read, then reads it back
  live [--seconds N]       the decoded quantities, one line a frame, for N seconds or until
                           Ctrl+C (or SIGTERM, SIGHUP)
  record [--seconds N] [--folder DIR]
                           records the stream into the data logger's .tut and .med files, in
                           DIR (default: DatiCons in the current folder)

  history [--engine N | --frame N | --since DATE] [--csv]
                           the production records, newest first: every download, end-of-line
                           write, trouble-code clear and identification, of one engine or
                           frame number, or from a UTC date (YYYY-MM-DD) or time on
  report --engine N [--frame N] --pdf FILE
                           the service sheet of one ECU as a PDF of one or two pages: its
                           codes, frame and engine number, every operation the production
                           record holds for that engine (and frame) number with time, station,
                           operator and result, the trouble codes read and cleared, the
                           end-of-line fields each write changed, and the downloads with their
                           program file, SHA-256 and kernel; in the language of --messages

  view FILE [--csv OUT]    opens a .tut or .med recording in the recordings viewer (a window);
                           with --csv, writes the whole recording as CSV into OUT instead,
                           without a window: a time column (seconds to the millisecond, or
                           the frame number when the recording does not tell its period),
                           then every column with the decimals the recording has

Options:
  --port COMn=DEVICE   serve the port COMn by DEVICE (repeatable)
  --start-folder DIR   the folder of the settings file C_Cns.cfg and of the data logger files
                       (default: the current folder, or the user's data folder as below)
  --user-folder        work in the user's data folder, $XDG_DATA_HOME/dravina (default
                       ~/.local/share/dravina), made on first use and given a copy of the
                       installed message and sample files while it has no C_Cns.cfg; the
                       console also works there when the current folder has no C_Cns.cfg and
                       cannot be written (the window and every command, not view;
                       --start-folder goes first)
  --trace FILE         append every byte on the serial line, with its time and direction,
                       and the port's opening, settings and closing to FILE: a regular file
                       of yours (made private when missing); it may be a symbolic link only
                       when the link is yours and leads to such a file
  --device FILE        a command's console device file (default: the one the settings name,
                       or the one for the ECU's console code)
  --messages FILE      a command's message file (default: the installed English.dvl);
                       report --messages Italiano.dvl writes the sheet in Italian
  --json               a command prints one JSON document on standard output
  --record-db STORE    where the production records go: postgresql://user@host/database for
                       a store shared by a line of stations, or an SQLite file (default:
                       PRODUCTION_DB in ~/.config/dravina/production.conf, else
                       ~/.local/share/dravina/production.sqlite)
  --help               show this text
  --version            show the program's version

A command takes the port and baud rate from C_Cns.cfg in the start folder when there is one,
and never writes it. Every command that changes the ECU, and identify, leaves a production
record, written when the operation starts and completed at its end; when the store cannot
be reached, the record waits in that store's own queue file in ~/.local/share/dravina and goes
with the next record for the same store (standard error says so). history shows a record
that never completed (a kill, a power cut) as "did not finish".
Exit status of a command: 0 done; 1 the ECU, the link or the production store failed, or a
file could not be written (the message on standard error; for report, no record of the engine
too), or a stop signal (Ctrl+C, SIGTERM, SIGHUP) ended it first; 2 a wrong command line or a
file that cannot be used; 4 done, but its production record could not be kept (neither the
store nor its queue took it).
An option's value may also follow '=' (--port=COM1=/dev/ttyUSB0); "--" ends the options. Qt's
own options (-platform NAME, -style NAME, ...) go to Qt.
)";
}

std::string ShellOptions::Version() {
    // The line break is part of the text, as it is in Help, because ShellEntry::Apply prints both
    // without adding one.
    return std::string("dravina ") + kProgramVersion + "\n";
}

} // namespace console
