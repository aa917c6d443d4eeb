// Hostile console files at growing sizes: each is handed to the loader the console uses for its
// kind, in a fresh process, and the time of the load and the process's peak resident memory are
// reported. Goal: every file refused in under 1 s and under 64 MB.
//   bench_badfiles [FOLDER]      writes the files into FOLDER (default: a temporary folder)

#include "bench/startup/StartupProbe.h"
#include "console/calibration/CalibrationDevice.h"
#include "console/calibration/Tabella.h"
#include "console/config/Appcfg.h"
#include "console/live/BuildConsolePacket.h"
#include "console/messages/MessageList.h"
#include "console/shell/ConsoleSettings.h"
#include "console/shell/LoadMessages.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace console;
using namespace platform;

namespace {

// ---- the child: one load ----------------------------------------------------------------

std::string LoadDevice(const std::string& path) {
    // A refusal thrown by any of these calls is caught in Child, so the text returned here covers
    // only loads that came through. A null packet is an ordinary outcome and is reported as such.
    const ConsoleDevice device = ConsoleDevice::Load(path);
    device.CheckLoaded();
    const auto packet = BuildConsolePacket(device);
    return packet ? "packet of " + std::to_string(packet->ByteSize()) + " bytes" : "no packet";
}

// As the main window does: the calibration set is built from what LoadDevice left.
std::string LoadDescriptor(const std::string& path) {
    CalibrationDevice device;
    const bool loaded = device.LoadDevice(path);
    // Built even when LoadDevice returned false, because the cost of a set made from the sizes
    // left behind is part of what is measured. Nothing reads it afterwards.
    Tabella set(device.BlockSize(), device.BlockAddresses(), device.BlockCount(), "BENCH");
    return loaded ? "true" : "false";
}

// The count in the outcome shows how much of the file was taken in when the load was not refused.
std::string LoadMessageFile(const std::string& path) {
    MessageList list;
    LoadMessages(path, list);
    return std::to_string(list.Count()) + " messages";
}

// Open is given the folder, not the file, so a settings case needs a folder of its own with its
// file in it.
std::string OpenSettings(const std::string& path) {
    ConsoleSettings settings;
    settings.Open(std::filesystem::path(path).parent_path().string());
    return "opened";
}

// Runs one load in the re-executed process and sends a single line back through the pipe. `kind`
// is the text from Case::kind, and a value that matches none of the first three is opened as
// settings.
int Child(const std::string& kind, const std::string& path, int fd) {
    const auto start = std::chrono::steady_clock::now();
    std::string outcome;
    try {
        if (kind == "device")
            outcome = LoadDevice(path);
        else if (kind == "descriptor")
            outcome = LoadDescriptor(path);
        else if (kind == "messages")
            outcome = LoadMessageFile(path);
        else
            outcome = OpenSettings(path);
    } catch (const std::exception& e) {
        // The quotes set the message of a refusal apart from the plain text of a load that
        // returned.
        outcome = std::string("\"") + e.what() + "\"";
        // The folder is cut from the message so the table reads the same wherever the files were
        // written. The search text ends in a slash and so is never empty, and each pass shortens
        // the outcome, so the loop ends.
        const std::string folder = std::filesystem::path(path).parent_path().string() + "/";
        for (auto at = outcome.find(folder); at != std::string::npos; at = outcome.find(folder))
            outcome.erase(at, folder.size());
    }
    // Taken after the try block, so the time also covers freeing the loader's objects and, for a
    // refusal, the unwinding and the trimming of the message.
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    char line[512];
    // The order is milliseconds, peak in KB, outcome, as RunChild scans it, for example "12.3
    // 20480 no packet". An outcome too long for the buffer is cut and loses its newline, which the
    // parent's scan does not need.
    std::snprintf(line, sizeof line, "%.1f %ld %s\n", took.count(), probe::PeakKb(),
                  outcome.c_str());
    return ::write(fd, line, std::strlen(line)) > 0 ? 0 : 1;
}

// ---- the parent: the files and the table ----------------------------------------------------

constexpr rlim_t kChildSpace = rlim_t{2} << 30;
// Counted in wall time, not CPU time. A pending alarm survives execl, so it still ends the process
// after the program has been replaced, and the row then names the signal.
constexpr unsigned kChildSeconds = 20;

// A negative time means that no measurement came back. The check in main requires ms >= 0, so a
// child that was killed counts as a miss and not as a very fast load.
struct Result {
    double ms = -1;
    long peakKb = 0;
    std::string outcome;
};

// Starts this same program again with --child, so that each load begins in a new address space and
// not in a copy of the parent's, and a crash costs one row instead of the whole table.
Result RunChild(const std::string& self, const std::string& kind, const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // A loader that runs away must not take the machine with it: 2 GB of address space
        // and 20 s, then the row reports what stopped it.
        const rlimit space{kChildSpace, kChildSpace};
        ::setrlimit(RLIMIT_AS, &space);
        ::alarm(kChildSeconds);
        // The write end travels as a number in the arguments. Descriptors made by pipe stay open
        // across execl, so the number is still valid in the new program.
        const std::string fd = std::to_string(fds[1]);
        ::execl(self.c_str(), self.c_str(), "--child", kind.c_str(), path.c_str(), fd.c_str(),
                static_cast<char*>(nullptr));
        // Reached only when execl fails. _Exit leaves the stdio buffers copied from the parent
        // unflushed, so table text is not printed twice, and the non-zero status turns into "child
        // failed".
        std::_Exit(127);
    }
    ::close(fds[1]);
    // Read to end of file before waiting. The end comes only once no write end is open, which is
    // why the parent has just closed its own copy; with that copy open, read would block forever.
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result r;
    // Text from a child that was killed or exited non-zero is ignored, so ms keeps its -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.outcome = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                        : "child failed";
        return r;
    }
    // The width 511 in the scan leaves room for the terminator and must change together with this
    // size.
    char outcome[512] = {};
    if (std::sscanf(text.c_str(), "%lf %ld %511[^\n]", &r.ms, &r.peakKb, outcome) == 3)
        r.outcome = outcome;
    return r;
}

using Row = std::vector<std::pair<std::string, std::string>>;

// Writes a document of one table. `keys` is a flat list of name, value, name, value. `row` is
// asked once per record, in rising order, and fields it leaves out are never set.
void SaveTable(const std::string& path, const std::string& docName, const std::string& table,
               const std::vector<std::string>& fields, const std::vector<std::string>& keys,
               std::size_t records, const std::function<Row(std::size_t)>& row) {
    AppCfg doc;
    for (std::size_t i = 0; i + 1 < keys.size(); i += 2)
        doc.SetKey(keys[i], keys[i + 1]);
    doc.AddTable(table);
    for (const std::string& f : fields)
        doc.AddField(table, f);
    for (std::size_t r = 0; r < records; ++r) {
        // The record has to exist before its fields are set, since SetField addresses it by the
        // index r.
        doc.AddRecord(table);
        for (const auto& [field, value] : row(r))
            doc.SetField(table, field, value, static_cast<unsigned>(r));
    }
    doc.Save(path, docName, true);
}

// A console device of `records` one-byte quantities: the frame passes the receive buffer at the
// 512th.
void SaveDevice(const std::string& path, std::size_t records) {
    SaveTable(path, "DISPOSITIVO_CONSOLE", "OGGETTI",
              {"CODICE_OGGETTO", "NOME_OGGETTO", "NOME_MAX", "NOME_MIN", "VALORE_OGGETTO",
               "TIPO_OGGETTO", "NUMERO_POSIZIONE", "NUMERO_GRUPPO", "TASTO_INCR", "TASTO_DECR",
               "LABEL_INCR", "LABEL_DECR"},
              {}, records, [&](std::size_t r) {
                  // Positions run downwards: three records are written as 3, 2, 1, and the names
                  // carry the same numbers.
                  const std::string n = std::to_string(records - r);
                  return Row{{"CODICE_OGGETTO", "0"}, {"NOME_OGGETTO", "Quantity " + n},
                             {"VALORE_OGGETTO", "0"}, {"TIPO_OGGETTO", "0"},
                             {"NUMERO_POSIZIONE", n}, {"NUMERO_GRUPPO", "0"},
                             {"TASTO_INCR", "0"}};
              });
}

// The reader's worst case in memory for its size: a second table of many short fields of one
// character each, after a packet one quantity too long, up to just below the device file limit.
void SaveDeviceOfTinyFields(const std::string& path) {
    // The first table is saved and loaded back so that the second can be appended to the same
    // document.
    SaveDevice(path, 512);
    AppCfg doc;
    doc.Load(path);
    std::vector<std::string> fields;
    // Gives twenty fields, FA to FT.
    for (char c = 'A'; c <= 'T'; ++c)
        fields.push_back(std::string("F") + c);
    doc.AddTable("TINY");
    for (const std::string& f : fields)
        doc.AddField("TINY", f);
    // Appends to the document kept between calls, saves it and returns the size on disk. Calls
    // therefore add up: after add(0) and add(1000) the table has 1000 records.
    auto add = [&](std::size_t records) {
        for (std::size_t i = 0; i < records; ++i) {
            const unsigned r = doc.RecordCount("TINY");
            doc.AddRecord("TINY");
            for (const std::string& f : fields)
                doc.SetField("TINY", f, "x", r);
        }
        doc.Save(path, "DISPOSITIVO_CONSOLE", false);
        return static_cast<std::size_t>(std::filesystem::file_size(path));
    };
    // The size of a record as saved, from a first thousand; then fill to just below the limit
    // (later records carry longer numbers).
    const std::size_t before = add(0);
    // Subtracting the size with an empty table leaves out the cost of the field list. The 1 rounds
    // up: if a thousand records took 400,500 bytes, this gives 400 + 1 = 401.
    const std::size_t perRecord = (add(1000) - before) / 1000 + 1;
    // With 1,000,000 bytes left and 401 a record, 2493 would fit and 97 % of them, 2418, are
    // added. The subtraction is unsigned, so the file must still be below the limit at this point.
    add((kMaxDeviceFileSize - std::filesystem::file_size(path)) / perRecord * 97 / 100);
}

// One field list serves both the block record and the items, and each kind of row fills only some
// of it.
const std::vector<std::string> kDescriptorFields = {
    "TIPO_OGGETTO", "NOME_OGGETTO", "SIZE",  "DIM_X", "DIM_Y",  "GRUPPO", "NOME_X", "MIN_X",
    "MAX_X",        "NOME_Y",       "MIN_Y", "MAX_Y", "NOME_Z", "MIN_Z",  "MAX_Z",  "MEMO"};

// A descriptor of the given records after its block record.
void SaveDescriptor(const std::string& path, const std::string& version, const Row& block,
                    std::size_t records, const std::function<Row(std::size_t)>& row) {
    // Record 0 is the block, and the others are passed on shifted by one, so `row` counts from 0.
    // With no further records `row` is never called, which is why callers may then pass an empty
    // function.
    SaveTable(path, "ZIRIZI_DEVICE_DESCRIPTOR", "DEV", kDescriptorFields,
              {"COMPANY", "OSTREL PRAX", "APPLICATION", "ZIRIZI", "VERSION", version}, records + 1,
              [&](std::size_t r) { return r == 0 ? block : row(r - 1); });
}

// Sizes are passed as text so that values such as -1 and 2147483647 reach the file exactly as
// given.
Row Block(const std::string& size, const std::string& count) {
    return {{"TIPO_OGGETTO", "0"}, {"SIZE", size}, {"DIM_X", "65536"}, {"DIM_Y", count}};
}

// The cases use type 10 for a table, with `ny` left empty, and type 11 for a map with both
// dimensions given.
Row Item(const std::string& type, const std::string& name, const std::string& nx,
         const std::string& ny) {
    return {{"TIPO_OGGETTO", type}, {"NOME_OGGETTO", name}, {"SIZE", "0"},  {"DIM_X", nx},
            {"DIM_Y", ny},          {"GRUPPO", "0"},        {"MIN_X", "0"}, {"MAX_X", "1"},
            {"MIN_Y", "0"},         {"MAX_Y", "255"},       {"MIN_Z", "0"}, {"MAX_Z", "255"}};
}

// The record number is part of each text, so no two messages are alike.
void SaveMessages(const std::string& path, std::size_t records) {
    SaveTable(path, "MESSAGGI", "MSG", {"MESS"}, {}, records, [](std::size_t r) {
        return Row{{"MESS", "Message text number " + std::to_string(r)}};
    });
}

// The records differ only in FILE_NAME; the object code and the position are the same in each.
void SaveSettings(const std::string& path, std::size_t records) {
    SaveTable(path, "DOCCNSCFGTABLE", "CNSCFGTABLE", {"CODICE_OGGETTO", "FILE_NAME", "NUMERO_POS"},
              {}, records, [](std::size_t r) {
                  return Row{{"CODICE_OGGETTO", "4"},
                             {"FILE_NAME", "Channel_" + std::to_string(r)},
                             {"NUMERO_POS", "1"}};
              });
}

// A file of `bytes` bytes that holds no data (a hole), as a copied or truncated file can be.
void SaveSparse(const std::string& path, std::uintmax_t bytes) {
    // The temporary stream closes at the end of this statement, so its five bytes are in the file
    // before it is extended. The added range reads as zeros and takes no disk blocks where the
    // file system supports holes.
    std::ofstream(path, std::ios::binary) << "<?xml";
    std::filesystem::resize_file(path, bytes);
}

// `file` is the label printed in the table, while `name` is the path below the folder. `kind`
// chooses the loader in Child.
struct Case {
    std::string file;
    std::string kind;
    std::string name;
    std::function<void(const std::string&)> make;
};

std::string Size(std::uintmax_t bytes) {
    char text[32];
    // The switch is at a binary megabyte but the units are decimal: 1,048,575 bytes print as
    // 1048.6 KB and 1,048,576 as 1.0 MB.
    if (bytes >= (1u << 20))
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1e3);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the folder handling, which would otherwise take "--child" for a folder
    // name. The five arguments are those RunChild passes to execl.
    if (argc == 5 && std::string(argv[1]) == "--child")
        return Child(argv[2], argv[3], std::atoi(argv[4]));

    std::string folder;
    if (argc >= 2) {
        folder = argv[1];
        std::filesystem::create_directories(folder);
    } else {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench_badfiles-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and
        // `pattern` holds the real name afterwards.
        if (!::mkdtemp(pattern.data()))
            return 1;
        folder = pattern;
    }
    // The resolved path lets the child be started whatever argv[0] was and wherever the program
    // was called from.
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    constexpr std::uintmax_t kMiB = 1u << 20;

    // The makers run only in the loop further down, after the loop variables here are gone, so
    // they capture those by value.
    std::vector<Case> cases;
    // Device files: quantities past the receive buffer, 2 000 to 300 000 of them (14 000 come
    // close to the console's 8 MiB for a device file, 16 000 pass it).
    for (std::size_t records : {2000, 8000, 14000, 16000, 300000})
        cases.push_back({"device, " + std::to_string(records) + " one-byte quantities", "device",
                         "CNS_BENCH001$" + std::to_string(records) + ".DCN",
                         [records](const std::string& p) { SaveDevice(p, records); }});
    cases.push_back({"device, 512 quantities and a table of one-letter fields", "device",
                     "CNS_BENCH001$TINY.DCN", SaveDeviceOfTinyFields});
    cases.push_back({"device, a hole of 1 GiB", "device", "CNS_BENCH001$HOLE.DCN",
                     [](const std::string& p) { SaveSparse(p, 1024 * kMiB); }});
    // Descriptors: dimensions growing to the largest integer.
    for (const char* size : {"131073", "16777216", "-1", "2147483647"})
        cases.push_back({std::string("descriptor, block SIZE ") + size, "descriptor",
                         std::string("GEN_SIZE$") + size + ".DGN", [size](const std::string& p) {
                             SaveDescriptor(p, "2.0", Block(size, "1"), 0, {});
                         }});
    // 513 blocks of 256 bytes are 131,328 bytes, one block more than 131,072.
    for (const char* count : {"513", "1000000", "2147483647"})
        cases.push_back({std::string("descriptor, 256-byte blocks, DIM_Y ") + count, "descriptor",
                         std::string("GEN_BLOCKS$") + count + ".DGN",
                         [count](const std::string& p) {
                             SaveDescriptor(p, "3.0", Block("256", count), 0, {});
                         }});
    for (const char* points : {"131073", "10000000", "2147483647"})
        cases.push_back(
            {std::string("descriptor, table DIM_X ") + points, "descriptor",
             std::string("GEN_TABLE$") + points + ".DGN", [points](const std::string& p) {
                 // The inner function may capture by reference because SaveDescriptor calls it
                 // before returning.
                 SaveDescriptor(p, "2.0", Block("256", "1"), 1,
                                [&](std::size_t) { return Item("10", "T", points, ""); });
             }});
    for (const char* points : {"100000", "10000000", "2147483647"})
        cases.push_back({std::string("descriptor, map 2 x DIM_Y ") + points, "descriptor",
                         std::string("GEN_MAP$") + points + ".DGN", [points](const std::string& p) {
                             SaveDescriptor(p, "2.0", Block("256", "1"), 1, [&](std::size_t) {
                                 return Item("11", "M", "2", points);
                             });
                         }});
    // Descriptors of many maps of 256 x 256 points: past the memory at the third.
    for (std::size_t records : {1000, 10000, 15000, 100000})
        cases.push_back(
            {"descriptor, " + std::to_string(records) + " maps of 256 x 256", "descriptor",
             "GEN_MAPS$" + std::to_string(records) + ".DGN", [records](const std::string& p) {
                 // A map of 256 x 256 is 65,536 points, so two of them fill the 131,072 of the
                 // block.
                 SaveDescriptor(p, "2.0", Block("131072", "1"), records, [](std::size_t r) {
                     return Item("11", "M" + std::to_string(r), "256", "256");
                 });
             }});
    // Message and settings files past 16 MiB.
    for (std::size_t records : {200000, 2000000})
        cases.push_back({"messages, " + std::to_string(records) + " texts", "messages",
                         "Big" + std::to_string(records) + ".dvl",
                         [records](const std::string& p) { SaveMessages(p, records); }});
    cases.push_back({"messages, a hole of 1 GiB", "messages", "Hole.dvl",
                     [](const std::string& p) { SaveSparse(p, 1024 * kMiB); }});
    // Each case has a folder of its own, since the settings file has the same name in all of them.
    for (std::size_t records : {100000, 1000000})
        cases.push_back({"settings, " + std::to_string(records) + " channels", "settings",
                         "settings" + std::to_string(records) + "/C_Cns.cfg",
                         [records](const std::string& p) { SaveSettings(p, records); }});
    cases.push_back({"settings, a hole of 1 GiB", "settings", "settingshole/C_Cns.cfg",
                     [](const std::string& p) { SaveSparse(p, 1024 * kMiB); }});

    std::printf("| file | size | outcome | time | peak RSS | under 1 s and 64 MB |\n");
    std::printf("|---|---|---|---|---|---|\n");
    int failures = 0;
    // Files are made, measured and removed one at a time, so the disk never has to hold them all
    // together.
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        c.make(path);
        const Result r = RunChild(self, c.kind, path);
        // The memory goal is decimal: 62,500 KB is exactly 64,000,000 bytes and already misses it,
        // while 62,499 KB meets it.
        const bool met = r.ms >= 0 && r.ms < 1000 && static_cast<double>(r.peakKb) * 1024 < 64e6;
        failures += !met;
        std::printf("| %s | %s | %s | %.1f ms | %.1f MB | %s |\n", c.file.c_str(),
                    Size(std::filesystem::file_size(path)).c_str(), r.outcome.c_str(), r.ms,
                    static_cast<double>(r.peakKb) * 1024 / 1e6, met ? "yes" : "NO");
        std::fflush(stdout);
        std::filesystem::remove(path);
    }
    // Only the temporary folder made above is removed; a folder named by the caller stays.
    if (argc < 2)
        std::filesystem::remove_all(folder);
    // One missed row is enough for a non-zero exit status, so a script can use the result without
    // reading the table.
    return failures == 0 ? 0 : 1;
}
