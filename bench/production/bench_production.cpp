// The production store under load: writing records the way the programs do (one
// ProductionLog::Write an operation: open, schema check, insert, close), the same records in
// one transaction, filling a store with a million records, and `dravina history` over it.
//
//   bench_production write ADDRESS COUNT     COUNT writes, one ProductionLog::Write each
//   bench_production open ADDRESS COUNT      COUNT opens of the store, as a write does, without
//                                            the insert
//   bench_production insert ADDRESS COUNT    COUNT records in one ProductionStore::Insert
//   bench_production fill ADDRESS COUNT      COUNT records over 100 days, 10 000 a transaction
//   bench_production history ADDRESS COUNT   `dravina history` over a store filled with COUNT,
//                                            beside the store's own tool (sqlite3, psql)
//                                            running the same SELECT; DRAVINA_BEFORE names
//                                            another dravina to run beside it, HISTORY_RUNS
//                                            how many runs of each to take the best of
//
// ADDRESS is an SQLite file or a postgresql:// address, as --record-db takes it. Each mode
// reports the peak resident set of its own process (VmHWM); `history` runs dravina as a child
// and takes the child's (ru_maxrss from wait4).
#include "console/workshop/EndOfLineBlock.h"
#include "console/workshop/EndOfLineFields.h"
#include "platform/production/OperationRecord.h"
#include "platform/production/ProductionLog.h"
#include "platform/production/ProductionRecord.h"
#include "platform/production/ProductionSettings.h"
#include "platform/production/ProductionStore.h"
#include "platform/production/StoreAddress.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace {

using Clock = std::chrono::steady_clock;

// The filled store's records lie evenly over these 100 days, so one day is 1 % of them.
const QDateTime kFirstDay(QDate(2026, 9, 15), QTime(0, 0), Qt::UTC);
// The LL makes the product 64 bits wide: 8640000000 ms do not fit in 32.
constexpr qint64 kSpanMs = 100LL * 24 * 3600 * 1000;
// 99 days after kFirstDay, so the two must change together or the --since cases no longer select 1
// % of the records.
constexpr const char* kLastDay = "2026-12-23";
// Three records an engine: its download and two end-of-line writes.
constexpr int kRecordsAnEngine = 3;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A line of /proc/self/status, in kB.
long StatusKiB(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    // Takes the first word of each line as the key and skips the rest when it is another one. A
    // line "VmHWM: 5120 kB" gives 5120; a name not found gives -1.
    while (status >> key) {
        if (key == std::string(name) + ":") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// From units of 1024 bytes to decimal megabytes: 62500 gives 64.0.
double MB(long kib) {
    return kib * 1024.0 / 1e6;
}

// digits is a minimum width filled with zeros: "M4A", 7 and 9 give M4A000000007. A longer number
// is not shortened, but the whole text is cut at 31 characters.
std::string Numbered(const char* prefix, long number, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%0*ld", prefix, digits, number);
    return text;
}

// Makes 64 hexadecimal digits that look like a hash but depend only on i, so the same program
// always carries the same value. Four passes append 16 digits each.
std::string Sha256Of(long i) {
    std::string hex;
    // The + 1 keeps x from starting at zero for i = 0; the shift and the multiplication below
    // would leave a zero unchanged and give only zeros.
    unsigned long long x = 0x9E3779B97F4A7C15ULL * static_cast<unsigned long long>(i + 1);
    while (hex.size() < 64) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ULL;
        char part[17];
        std::snprintf(part, sizeof part, "%016llx", x);
        hex += part;
    }
    return hex;
}

// engine decides the identity and the date, variant only shifts a few settings. Two blocks of one
// engine with different variants therefore differ in a handful of fields, as a small edit would.
console::EndOfLineBlock Block(long engine, int variant) {
    console::EndOfLineBlock block;
    block.throttleMin = static_cast<std::uint8_t>(18 + variant);
    block.throttleMax = static_cast<std::uint8_t>(230 - variant);
    block.coMin = {0x01, static_cast<std::uint8_t>(0x20 + variant)};
    block.injectionTotal = {0x03, static_cast<std::uint8_t>(0xE8 - variant)};
    block.frameNumber = Numbered("ZFA3120000", engine, 10);
    block.engineNumber = Numbered("M4A", engine, 9);
    // Stops at 28, so the day exists in whichever month the next line picks.
    block.day = static_cast<std::uint8_t>(1 + engine % 28);
    block.month = static_cast<std::uint8_t>(1 + engine % 12);
    block.year = 2026;
    block.mapId = static_cast<std::uint16_t>(0x4A10 + variant);
    block.idle = {0x02, static_cast<std::uint8_t>(0x58 + variant)};
    return block;
}

// Record `i`: engine i / 3 gets a download of its program, then an end-of-line write from an
// empty block and one that changes a few fields. One in fifty fails.
ProductionRecord MakeRecord(long i) {
    const long engine = i / kRecordsAnEngine;
    const int step = static_cast<int>(i % kRecordsAnEngine);
    ProductionRecord record =
        step == 0 ? BeginRecord(Program::Fessolt, Operation::Download, "/dev/ttyUSB0")
                  : BeginRecord(Program::Dravina, Operation::EolWrite, "/dev/ttyUSB0");
    record.station = Numbered("EOL-", 1 + engine % 4, 1);
    record.ecuCodeD = "D" + std::to_string(100 + engine % 7);
    record.ecuCodeQ = "Q" + std::to_string(20 + engine % 3);
    record.ecuCodeV = "V" + std::to_string(3 + engine % 2);
    record.frameNumber = Numbered("ZFA3120000", engine, 10);
    record.engineNumber = Numbered("M4A", engine, 9);
    if (step == 0) {
        record.programFile = "/srv/programs/" + Numbered("M4A_", engine % 40, 3) + ".kpg";
        record.programSha256 = Sha256Of(engine % 40);
        record.cpu = "H8S2345";
        record.durationMs = 48000 + engine % 900;
    } else {
        record.eolBefore = console::EndOfLineFields::ToJson(step == 1 ? console::EndOfLineBlock{}
                                                                      : Block(engine, 0));
        record.eolAfter = console::EndOfLineFields::ToJson(Block(engine, step - 1));
        record.durationMs = 700 + engine % 300;
    }
    if (i % 50 == 49)
        record.Failed(step == 0 ? 71 : 88, "The ECU did not answer: line closed");
    return record;
}

// The fill's records, stamped over the 100 days.
ProductionRecord FilledRecord(long i, long count) {
    ProductionRecord record = MakeRecord(i);
    // Multiplied before dividing, to keep the millisecond precision; for a million records the
    // product stays below 8.64e15 and fits in 64 bits. They then lie 8640 ms apart, and record
    // 990000 falls exactly on the start of kLastDay.
    record.recordedAt =
        kFirstDay.addMSecs(kSpanMs * i / count).toString(Qt::ISODateWithMs).toStdString();
    return record;
}

long CountRecords(const StoreAddress& address) {
    ProductionStore store(address);
    long count = 0;
    // The callback only counts, so no list of records builds up here. Records already in the store
    // before the run are counted as well.
    store.History({}, [&](const ProductionRecord&) { ++count; });
    return count;
}

int Write(const StoreAddress& address, long count) {
    const char* folder = std::getenv("TMPDIR");
    ProductionSettings settings;
    settings.store = address;
    settings.station = "EOL-1";
    // The process number keeps the queue files of runs at the same time apart.
    settings.queuePath = std::string(folder ? folder : "/tmp") + "/bench-production-queue-" +
                         std::to_string(::getpid()) + ".jsonl";
    ProductionLog log(settings);
    const long startKiB = StatusKiB("VmHWM");
    std::vector<double> each;
    // Reserved up front, so the list of timings does not reallocate between the memory readings.
    each.reserve(static_cast<std::size_t>(count));
    long notStored = 0;
    long rssAtTenth = 0;
    const auto start = Clock::now();
    for (long i = 0; i < count; ++i) {
        // Made before the clock of the single write starts; the making is part of the total only.
        ProductionRecord record = MakeRecord(i);
        const auto one = Clock::now();
        const ProductionLog::Outcome outcome = log.Write(record);
        each.push_back(Seconds(one));
        // The counter rises only for a record that was not stored, and the comparison with 0
        // prints the reason of the first one alone, so a store that is down does not flood the
        // output.
        if (outcome.kept != ProductionLog::Outcome::Kept::Stored && notStored++ == 0)
            std::fprintf(stderr, "record %ld not stored: %s\n", i, outcome.reason.c_str());
        // Taken once, after count / 10 + 1 writes. Set against the reading at the end, it shows
        // whether memory grows with the number of writes.
        if (i == count / 10)
            rssAtTenth = StatusKiB("VmRSS");
    }
    const double total = Seconds(start);
    // Before the count below, which reads every record back.
    const long peakKiB = StatusKiB("VmHWM");
    const long endKiB = StatusKiB("VmRSS");
    // The median and the 99th percentile below are read by position, which needs the times in
    // order: of 1000 they are entries 500 and 990. COUNT must be at least 1 for these entries to
    // exist.
    std::sort(each.begin(), each.end());
    const long stored = CountRecords(address);
    std::printf("write %ld records, one ProductionLog::Write each, into %s\n", count,
                address.Shown().c_str());
    std::printf("  total %.2f s, %.0f records/s; a write: median %.2f ms, 99th %.2f ms, max "
                "%.2f ms\n",
                total, count / total, each[each.size() / 2] * 1e3,
                each[each.size() * 99 / 100] * 1e3, each.back() * 1e3);
    std::printf("  peak RSS %.1f MB (%.1f MB before the first write); RSS %.1f MB after %ld "
                "writes, %.1f MB after all\n",
                MB(peakKiB), MB(startKiB), MB(rssAtTenth), count / 10 + 1, MB(endKiB));
    std::printf("  in the store: %ld, not stored: %ld\n", stored, notStored);
    std::remove(settings.queuePath.c_str());
    // The log's queue has a lock file beside it under the same name, and both go.
    std::remove((settings.queuePath + ".lock").c_str());
    // The store must have been empty at the start, since stored counts everything in it.
    return stored == count && notStored == 0 ? 0 : 1;
}

// The part of a write that is not the insert: connect, look at the schema, close.
int Open(const StoreAddress& address, long count) {
    {
        // Brings the schema up to date before the clock starts, so that the loop measures the
        // check of a finished schema and not its creation.
        ProductionStore store(address);
        store.Migrate();
    }
    std::vector<double> each;
    const auto start = Clock::now();
    for (long i = 0; i < count; ++i) {
        const auto one = Clock::now();
        ProductionStore store(address);
        store.Migrate();
        // Taken while the store is still open, so the single times cover connecting and checking;
        // the closing at the end of each pass is in the total.
        each.push_back(Seconds(one));
    }
    const double total = Seconds(start);
    std::sort(each.begin(), each.end());
    std::printf("open, check the schema and close %s %ld times\n", address.Shown().c_str(), count);
    std::printf("  total %.2f s; each: median %.2f ms, 99th %.2f ms\n", total,
                each[each.size() / 2] * 1e3, each[each.size() * 99 / 100] * 1e3);
    return 0;
}

int Insert(const StoreAddress& address, long count) {
    std::vector<ProductionRecord> records;
    for (long i = 0; i < count; ++i)
        records.push_back(MakeRecord(i));
    // Read once all records exist, so the difference from the later peak is what the store itself
    // adds.
    const long startKiB = StatusKiB("VmHWM");
    const auto start = Clock::now();
    int added = 0;
    {
        // The inner scope closes the store before the total is read, so closing counts as part of
        // the insert.
        ProductionStore store(address);
        store.Migrate();
        added = store.Insert(records);
    }
    const double total = Seconds(start);
    std::printf("insert %ld records in one ProductionStore::Insert into %s\n", count,
                address.Shown().c_str());
    std::printf("  total %.3f s (open, migrate, insert, close), %.0f records/s, %d added\n", total,
                count / total, added);
    std::printf("  peak RSS %.1f MB (%.1f MB with the records made, before the store)\n",
                MB(StatusKiB("VmHWM")), MB(startKiB));
    return added == count ? 0 : 1;
}

int Fill(const StoreAddress& address, long count) {
    constexpr long kBatch = 10000;
    const auto start = Clock::now();
    ProductionStore store(address);
    store.Migrate();
    long added = 0;
    for (long first = 0; first < count; first += kBatch) {
        // A new batch each round, so memory holds at most 10000 records however large COUNT is.
        std::vector<ProductionRecord> batch;
        // The minimum cuts the last batch short: 25000 records go in as 10000, 10000 and 5000.
        for (long i = first; i < std::min(count, first + kBatch); ++i)
            batch.push_back(FilledRecord(i, count));
        added += store.Insert(batch);
    }
    std::printf("fill %s with %ld records over 100 days from %s: %.1f s, %ld added\n",
                address.Shown().c_str(), count,
                kFirstDay.toString(Qt::ISODate).toStdString().c_str(), Seconds(start), added);
    return added == count ? 0 : 1;
}

struct Run {
    int status = -1;
    double seconds = 0;
    long peakKiB = 0;
    long lines = 0;
};

// `argv` as a child, its output into `output`.
Run Child(std::vector<std::string> argv, const std::string& output) {
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        std::vector<char*> args;
        for (std::string& argument : argv)
            args.push_back(argument.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = Seconds(start);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKiB = usage.ru_maxrss;
    if (output != "/dev/null") {
        std::ifstream in(output);
        std::string line;
        while (std::getline(in, line))
            ++run.lines;
    }
    return run;
}

// The best (shortest) of `times` runs.
Run Best(const std::vector<std::string>& argv, const std::string& output, int times) {
    Run best;
    for (int i = 0; i < times; ++i) {
        const Run run = Child(argv, output);
        if (i == 0 || run.status != 0 || run.seconds < best.seconds)
            best = run;
        if (run.status != 0)
            break;
    }
    return best;
}

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string output;
    // The SELECT's condition, as history makes it for the arguments.
    std::string where;
};

// The reference: the store's own command-line tool running history's SELECT, into CSV with a
// header line.
std::vector<std::string> ReferenceTool(const StoreAddress& address, const Case& c) {
    std::string sql = "SELECT ";
    const auto& columns = ProductionRecord::Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + columns[i];
    sql += " FROM production_record" + c.where + " ORDER BY recorded_at DESC, uuid DESC";
    if (address.kind == StoreAddress::Kind::SQLite)
        return {"sqlite3", "-csv", "-header", address.path, sql};
    return {
        "psql", "-X",         "-q", "-h",         address.host, "-p", std::to_string(address.port),
        "-U",   address.user, "-d", address.path, "--csv",      "-c", sql};
}

int HistoryRuns(const std::string& store, long count) {
    const char* folder = std::getenv("TMPDIR");
    const std::string listing = std::string(folder ? folder : "/tmp") + "/bench-production-" +
                                std::to_string(::getpid()) + ".txt";
    const std::string engine = Numbered("M4A", count / kRecordsAnEngine / 2, 9);
    const std::string since = ProductionStore::SinceTime(kLastDay).value();
    // Another build of dravina to measure beside this one, e.g. the one before a change.
    const char* before = std::getenv("DRAVINA_BEFORE");
    const char* given = std::getenv("HISTORY_RUNS");
    const int times = given ? std::max(1, std::atoi(given)) : 1;
    const std::string byEngine = " WHERE engine_number = '" + engine + "'";
    const std::string bySince = " WHERE recorded_at >= '" + since + "'";
    const std::vector<Case> cases = {
        {"--engine (3 records)", {"--engine", engine}, listing, byEngine},
        {"--engine, --csv", {"--engine", engine, "--csv"}, listing, byEngine},
        {"--engine, --json", {"--engine", engine, "--json"}, listing, byEngine},
        {"--engine, unknown engine",
         {"--engine", "NO-SUCH-ENGINE"},
         listing,
         " WHERE engine_number = 'NO-SUCH-ENGINE'"},
        {"--since, last of 100 days (1 %)", {"--since", kLastDay}, listing, bySince},
        {"--since, --csv", {"--since", kLastDay, "--csv"}, listing, bySince},
        {"--since, --json", {"--since", kLastDay, "--json"}, listing, bySince},
        {"all, text", {}, "/dev/null", ""},
        {"all, --csv", {"--csv"}, "/dev/null", ""},
        {"all, --json", {"--json"}, "/dev/null", ""},
    };
    const StoreAddress address = StoreAddress::Parse(store);
    const std::string tool =
        address.kind == StoreAddress::Kind::SQLite ? "sqlite3 -csv -header" : "psql --csv";
    std::printf("dravina history over %ld records in %s, beside %s on the same SELECT (best of "
                "%d)\n",
                count, address.Shown().c_str(), tool.c_str(), times);
    std::printf("| case | exit | output lines | wall time | peak RSS | %s | ratio |%s\n",
                tool.c_str(), before ? " before | before ratio | before RSS |" : "");
    std::printf("|---|---|---|---|---|---|---|%s\n", before ? "---|---|---|" : "");
    int failed = 0;
    for (const Case& c : cases) {
        std::vector<std::string> argv = {DRAVINA_PATH, "history"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        argv.insert(argv.end(), {"--record-db", store});
        const Run run = Best(argv, c.output, times);
        const Run reference = Best(ReferenceTool(address, c), c.output, times);
        std::printf("| %s | %d | %s | %.3f s | %.1f MB | %.3f s | %.2f |", c.name, run.status,
                    c.output == "/dev/null" ? "" : std::to_string(run.lines).c_str(), run.seconds,
                    MB(run.peakKiB), reference.seconds, run.seconds / reference.seconds);
        if (before) {
            argv[0] = before;
            const Run old = Best(argv, c.output, times);
            std::printf(" %.3f s | %.2f | %.1f MB |", old.seconds, old.seconds / reference.seconds,
                        MB(old.peakKiB));
            failed += old.status != 0;
        }
        std::printf("\n");
        std::fflush(stdout);
        failed += run.status != 0 || reference.status != 0;
    }
    std::remove(listing.c_str());
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // Qt SQL finds its drivers through the application.
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s write|open|insert|fill|history ADDRESS COUNT\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const long count = std::atol(argv[3]);
    try {
        // Parsed before the mode is looked at, so an address that Parse rejects with an exception
        // ends in the handler below, whatever the mode.
        const StoreAddress address = StoreAddress::Parse(argv[2]);
        if (mode == "write")
            return Write(address, count);
        if (mode == "open")
            return Open(address, count);
        if (mode == "insert")
            return Insert(address, count);
        if (mode == "fill")
            return Fill(address, count);
        // Passes the address as typed, since dravina takes it on its command line and not as a
        // parsed object.
        if (mode == "history")
            return HistoryRuns(argv[2], count);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // Wrong usage exits with 2, which keeps it apart from the 1 of a run that failed.
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
