// fessolt --download on program files of every size it may meet: peak resident memory and wall
// time of the program, for files the size rule refuses and for valid files up to the 4 MiB
// limit, the latter downloaded to ecusim's flash mode on a pseudo-terminal.
#include "tools/ecusim/FlashSim.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ecusim;
namespace {

// Runs the fessolt program against a table of cases and prints one Markdown row per case. For a
// case with a line maker, main writes a file of an exact size; the case without one reads
// /dev/zero directly. The program then runs as a child process against a newly started flash
// simulator, and its exit status and peak memory are compared with what the case demands. A single
// row that misses its goal makes the whole benchmark exit with 1.
constexpr std::size_t kMiB = 1u << 20;
constexpr std::size_t kLimit = 4 * kMiB;

std::string Hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// An S1 line of `count` data bytes at `address` with a correct checksum.
std::string DataLine(unsigned address, unsigned count, unsigned seed) {
    // The first byte counts what follows it: two address bytes, the data and the checksum. So 252
    // data bytes give 255, the most that two hex digits can hold.
    std::vector<unsigned> body = {count + 3, (address >> 8) & 0xFF, address & 0xFF};
    for (unsigned i = 0; i < count; ++i)
        body.push_back((seed + i * 7) % 0xFF);
    unsigned sum = 0;
    std::string line = "S1";
    for (unsigned b : body) {
        line += Hex2(b);
        sum += b;
    }
    // The checksum is the complement of the sum, cut to its low byte by Hex2. One data byte 01 at
    // 0x100 sums to 04+01+00+01 = 06, so the line is S104010001F9.
    return line + Hex2(~sum);
}

// Writes lines made by `next` until the file holds `size` bytes, the last line filled up with
// blank lines.
void WriteFile(const std::string& path, std::size_t size,
               const std::function<std::string(std::size_t)>& next) {
    FILE* file = std::fopen(path.c_str(), "wb");
    std::size_t written = 0;
    for (std::size_t i = 0;; ++i) {
        const std::string line = next(i) + "\n";
        // Checked before writing, so the file never grows past size. A full S1 line takes 515
        // bytes with its newline: 8144 of them make 4194160 bytes, and 144 newlines fill up the 4
        // MiB.
        if (written + line.size() > size)
            break;
        std::fwrite(line.data(), 1, line.size(), file);
        written += line.size();
    }
    for (; written < size; ++written)
        std::fputc('\n', file);
    std::fclose(file);
}

struct Run {
    // Stays -1 when the program was ended by a signal, which matches no expected status.
    int status = -1;
    double seconds = 0;
    long peakKiB = 0;
};

Run Fessolt(const std::string& file, const std::string& port) {
    // Taken before the fork, so the time includes creating the process and loading the program.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        const std::string mapping = "COM1=" + port;
        ::execl(FESSOLT_PATH, FESSOLT_PATH, "--download", file.c_str(), "--port", mapping.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // wait4 fills this with the usage of this one child, so the peak of an earlier, larger case
    // does not carry over.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in units of 1024 bytes.
    run.peakKiB = usage.ru_maxrss;
    return run;
}

struct Case {
    const char* name;
    std::size_t size;
    // An empty function means that no file is written and /dev/zero is read instead; size is then
    // unused.
    std::function<std::string(std::size_t)> line;
    int status; // what fessolt must end with
    double goalMB;
};

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const std::string first = DataLine(0x100, 16, 1);
    // A data line without data: it writes no byte twice, so a valid file may hold any number.
    const std::string empty = DataLine(0, 0, 0);
    // Full S1 lines reach 65520 bytes of the image; past them the lines would write bytes again.
    const std::size_t fullLines = 0x10000 / 252;
    const std::vector<Case> cases = {
        {"100 MB of empty lines", 100 * kMiB, [](std::size_t) { return std::string(); }, 1, 64},
        {"4 MiB + 1 of full S1 lines", kLimit + 1,
         [](std::size_t i) { return DataLine((i * 252) & 0xFFFF, 252, unsigned(i)); }, 1, 64},
        {"/dev/zero (a device, refused before a byte is read)", 0, nullptr, 1, 64},
        {"4 MiB of full S1 lines over the same 64 KiB (line 261 writes bytes again)", kLimit,
         [](std::size_t i) { return DataLine((i * 252) & 0xFFFF, 252, unsigned(i)); }, 1, 64},
        {"4 MiB: 64 KiB in full S1 lines, then S0 lines as long", kLimit,
         [&](std::size_t i) {
             return i < fullLines ? DataLine(unsigned(i * 252), 252, unsigned(i))
                                  : "S0" + std::string(510, '0');
         },
         0, 100},
        {"4 MiB: 64 KiB in 1-byte S1 lines, then S1 lines without data", kLimit,
         [&](std::size_t i) { return i < 0x10000 ? DataLine(unsigned(i), 1, unsigned(i)) : empty; },
         0, 100},
        {"4 MiB of \"S0\" lines, one data line", kLimit,
         [&](std::size_t i) { return i == 0 ? first : std::string("S0"); }, 0, 100},
        {"4 MiB of empty lines, one data line", kLimit,
         [&](std::size_t i) { return i == 0 ? first : std::string(); }, 0, 100},
    };

    std::printf("| file | exit | peak RSS | goal | wall time |\n|---|---|---|---|---|\n");
    bool allMet = true;
    for (const Case& c : cases) {
        std::string path = "/dev/zero";
        if (c.line) {
            path = folder + "/bench_program.kpg";
            WriteFile(path, c.size, c.line);
        }
        FlashOptions options;
        options.flashOut = folder + "/bench_flash.bin";
        FlashSim sim(options);
        sim.Start();
        const Run run = Fessolt(path, sim.SlavePath());
        sim.Stop();
        const double mb = static_cast<double>(run.peakKiB) * 1024 / 1e6;
        const bool met = run.status == c.status && mb < c.goalMB;
        allMet = allMet && met;
        std::printf("| %s | %d | %.1f MB | < %.0f MB | %.3f s |%s\n", c.name, run.status, mb,
                    c.goalMB, run.seconds, met ? "" : " NOT MET");
        if (c.line)
            std::remove(path.c_str());
    }
    std::remove((folder + "/bench_flash.bin").c_str());
    return allMet ? 0 : 1;
}
