// Load and Save of large documents and of a settings-sized one.
//   bench_appcfg [benchmark flags]          run the benchmarks
//   bench_appcfg --write RECORDS FILE       write the generated document of RECORDS records
//   bench_appcfg --time-load FILE           best of five Loads of FILE, in seconds
#include "console/config/Appcfg.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace console;
using namespace platform;

namespace {

// BuildLarge declares these in a loop but fills them one by one by name, so a field added here
// needs a SetField there.
const char* const kFields[] = {"CODE", "NAME", "UNIT", "SCALE", "OFFSET", "MIN", "MAX", "POS"};

// One table of `records` records of eight fields with texts of a device description's size.
void BuildLarge(AppCfg& doc, unsigned records) {
    doc.SetKey("VERSION", "3.0");
    doc.AddTable("CHANNELS");
    for (const char* field : kFields)
        doc.AddField("CHANNELS", field);
    // Records are added in order from 0, so r is also the index under which the fields of the new
    // record are set.
    for (unsigned r = 0; r < records; ++r) {
        doc.AddRecord("CHANNELS");
        const std::string n = std::to_string(r);
        doc.SetField("CHANNELS", "CODE", n, r);
        doc.SetField("CHANNELS", "NAME", "Quantity number " + n, r);
        doc.SetField("CHANNELS", "UNIT", "rpm", r);
        doc.SetField("CHANNELS", "SCALE", "0.125", r);
        doc.SetField("CHANNELS", "OFFSET", "-40", r);
        doc.SetField("CHANNELS", "MIN", "0", r);
        doc.SetField("CHANNELS", "MAX", "16000", r);
        // Positions repeat from 0 to 63: record 130 gets 2.
        doc.SetField("CHANNELS", "POS", std::to_string(r % 64), r);
    }
}

// The console's default settings file: three keys and 259 records.
void BuildSettings(AppCfg& doc) {
    doc.SetKey("COMPANY", "OSTREL PRAX");
    doc.SetKey("APPLICATION", "DRAVINA'99");
    doc.SetKey("VERSION", "3.0");
    doc.AddTable("CNSCFGTABLE");
    for (const char* field : {"CODICE_OGGETTO", "FILE_NAME", "NUMERO_POS"})
        doc.AddField("CNSCFGTABLE", field);
    // Reads the count before adding, which is the index of the new record, so the calls below need
    // no numbering of their own.
    auto record = [&](const std::string& code, const std::string& file, const std::string& pos) {
        const unsigned r = doc.RecordCount("CNSCFGTABLE");
        doc.AddRecord("CNSCFGTABLE");
        doc.SetField("CNSCFGTABLE", "CODICE_OGGETTO", code, r);
        doc.SetField("CNSCFGTABLE", "FILE_NAME", file, r);
        doc.SetField("CNSCFGTABLE", "NUMERO_POS", pos, r);
    };
    record("0", "", "");
    record("1", "COM1", "38400");
    record("2", "", "");
    record("5", "", "");
    // The 254 here and the bound of the loop below belong together. With the five single records
    // they make the 259 that BM_LoadSettings reports as items.
    record("3", "Counter_Of_Total_Channels", "254");
    for (int n = 0; n < 254; ++n)
        record("4", "Channel_" + std::to_string(n), "1");
}

// Makes the folder on the first call and returns the same one afterwards. The benchmarks and
// RemoveFolder share it, so they agree on the path without passing it around.
std::string Folder() {
    static std::string folder = [] {
        // An array and not a pointer to a literal, because mkdtemp overwrites the X characters in
        // place.
        char pattern[] = "/tmp/bench_appcfg-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        return std::string(pattern);
    }();
    return folder;
}

// Gives 0 when the file cannot be examined, which turns the reported throughput into 0 and leaves
// the timings alone.
long FileSize(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// The saved form of the generated document of `records` records, made once per size.
const std::string& LargeFile(unsigned records) {
    // References into a std::map stay valid when other entries are added, so the returned path
    // survives calls for further sizes.
    static std::map<unsigned, std::string> files;
    auto it = files.find(records);
    if (it == files.end()) {
        const std::string file = Folder() + "/large" + std::to_string(records) + ".cfg";
        AppCfg doc;
        BuildLarge(doc, records);
        doc.Save(file, "DOCLARGE", true);
        it = files.emplace(records, file).first;
    }
    return it->second;
}

const std::string& SettingsFile() {
    static const std::string file = [] {
        const std::string f = Folder() + "/C_Cns.cfg";
        AppCfg doc;
        BuildSettings(doc);
        doc.Save(f, "DOCCNSCFGTABLE", true);
        return f;
    }();
    return file;
}

void LoadFile(benchmark::State& state, const std::string& file, unsigned records) {
    for (auto _ : state) {
        // A new document each pass, so every Load starts from an empty one. Its destruction is
        // inside the timed loop as well.
        AppCfg doc;
        // The large documents measure the reader itself, beyond what the console accepts.
        doc.Load(file, SIZE_MAX);
        // Uses a result of the load, so the compiler cannot discard the work as unneeded.
        benchmark::DoNotOptimize(doc.TableCount());
    }
    state.SetBytesProcessed(state.iterations() * FileSize(file));
    state.SetItemsProcessed(state.iterations() * records);
}

void BM_LoadLarge(benchmark::State& state) {
    const unsigned records = static_cast<unsigned>(state.range(0));
    // The file is written while the arguments are evaluated, before the timed loop begins, so
    // building and saving it are not measured.
    LoadFile(state, LargeFile(records), records);
    state.SetComplexityN(state.range(0));
}

void BM_SaveLarge(benchmark::State& state) {
    const unsigned records = static_cast<unsigned>(state.range(0));
    AppCfg doc;
    // Built once outside the timed loop; only Save is measured, each pass writing over the same
    // file.
    BuildLarge(doc, records);
    const std::string file = Folder() + "/save" + std::to_string(records) + ".cfg";
    for (auto _ : state)
        doc.Save(file, "DOCLARGE", true);
    state.SetBytesProcessed(state.iterations() * FileSize(file));
    state.SetItemsProcessed(state.iterations() * records);
}

void BM_LoadSettings(benchmark::State& state) {
    LoadFile(state, SettingsFile(), 259);
}

void BM_SaveSettings(benchmark::State& state) {
    AppCfg doc;
    BuildSettings(doc);
    const std::string file = Folder() + "/C_Cns_save.cfg";
    for (auto _ : state)
        doc.Save(file, "DOCCNSCFGTABLE", true);
    state.SetBytesProcessed(state.iterations() * FileSize(file));
}

// Two sizes, one double the other, give the linear fit something to compare: a linear reader takes
// about twice as long on the second.
BENCHMARK(BM_LoadLarge)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SaveLarge)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

void RemoveFolder() {
    // If no benchmark used the folder, this call creates it, and it is removed straight away.
    const std::string command = "rm -rf '" + Folder() + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", Folder().c_str());
}

} // namespace

int main(int argc, char** argv) {
    // Both special modes are handled before the benchmark library reads the arguments, and they
    // leave the allocator settings below untouched.
    if (argc == 4 && std::string(argv[1]) == "--write") {
        AppCfg doc;
        BuildLarge(doc, static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
        doc.Save(argv[3], "DOCLARGE", true);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--time-load") {
        // Starts above any real time, so the first run replaces it. The smallest of five is least
        // affected by other work on the machine and by a cold file cache.
        double best = 1e30;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            AppCfg doc;
            doc.Load(argv[2], SIZE_MAX);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
        }
        std::printf("%.6f\n", best);
        return 0;
    }
    // One allocator policy for every size: glibc hands blocks above 32 MB out as fresh mappings
    // each time, which would charge the largest document alone with page faults on every Load.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    // Freed memory at the top of the heap goes back to the system only beyond 1 GiB, so pages
    // touched by one Load are ready for the next.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    // Leaving here needs no cleanup, since the folder is made only once a benchmark asks for it.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveFolder();
    return 0;
}
