#pragma once

#include <optional>
#include <string>
#include <vector>

namespace console {

// A job dravina does without a window.
struct HeadlessCommand {
    enum class Kind {
        Identify,
        Diagnostics,
        EndOfLineRead,
        EndOfLineWrite,
        Live,
        Record,
        History,
        Report
    };
    Kind kind = Kind::Identify;
    // The words as written, "eol write" for instance.
    std::string name;
    // The JSON file of an end-of-line write.
    std::string file;
};

// dravina [COMMAND] [options], and Qt's own options, which Qt takes out of argv when the window
// starts. Without a command the window opens.
struct ShellOptions {
    std::vector<std::string> portMappings;
    std::string startFolder;
    // --user-folder: the console works in the user's data folder (unless a start folder is given).
    bool userFolder = false;
    bool help = false;
    bool version = false;
    // Every byte on the serial line goes to this file; empty: none.
    std::string trace;

    std::optional<HeadlessCommand> command;
    // dravina view FILE: a recording of the data logger in the viewer window; empty: none.
    std::string view;
    // dravina view FILE --csv OUT: the whole recording as CSV into OUT, without a window.
    std::string viewCsv;
    // A command's console device file and message file; empty: from the settings, or the
    // installed English one.
    std::string device;
    std::string messages;
    bool json = false;
    // diagnostics: clear the codes and read them again.
    bool clear = false;
    // live and record: how long the stream runs; none: until a stop signal.
    std::optional<double> seconds;
    // record: the folder the recording goes into; empty: DatiCons of the current folder.
    std::string folder;
    // Where the production records go (window and commands): a postgresql:// address or an
    // SQLite file; empty: the production settings' file, or the user's SQLite file.
    std::string recordDb;
    // history: the records of one engine or frame number, or from a UTC date or time on; and
    // CSV in place of text.
    std::string engine;
    std::string frame;
    std::string since;
    bool csv = false;
    // report: the PDF file of the service sheet (of --engine, and --frame when given).
    std::string pdf;

    // The arguments after the program's name; throws std::invalid_argument naming what is wrong,
    // an option that does not go with the command too.
    static ShellOptions Parse(const std::vector<std::string>& args);
    // Makes the relative file names of the command line absolute against `base`, the folder
    // they were written in, before the program works in another.
    void AnchorPaths(const std::string& base);
    static std::string Help();
    static std::string Version();
};

} // namespace console
