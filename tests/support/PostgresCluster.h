#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// True while the process runs; one that has ended but is not yet reaped counts as ended.
inline bool ProcessRuns(pid_t pid) {
    if (pid <= 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z' &&
           line[end + 2] != 'X';
}

// A PostgreSQL server of a test's own: a fresh cluster in a temporary folder, reachable only on
// a unix socket in that folder, the superuser "postgres" let in without a password. PostgreSQL
// refuses to run as root, so under root the server runs as the user "nobody".
//
// A watchdog process of its own stops the server and removes the folder once this object is
// gone, and also when the test program dies without destroying it (a crash, a kill), so no
// server outlives its test.
class PostgresCluster {
public:
    // Makes and starts the cluster; std::runtime_error says why it could not, with the end of
    // the server's log.
    PostgresCluster() {
        bin_ = ServerPrograms();
        if (bin_.empty())
            throw std::runtime_error("PostgreSQL test cluster: no initdb and pg_ctl in "
                                     "/usr/lib/postgresql/*/bin or on PATH (package postgresql)");
        if (folder_.Path().empty())
            throw std::runtime_error("PostgreSQL test cluster: cannot make a temporary folder");
        // The socket's path has to fit a unix socket address.
        if (folder_.Path().size() + sizeof "/.s.PGSQL.65535" > sizeof(sockaddr_un{}.sun_path))
            throw std::runtime_error("PostgreSQL test cluster: the temporary folder's path " +
                                     folder_.Path() + " is too long for a socket in it");
        if (RunningAsRoot())
            GiveFolderToNobody();
        Expect(Run({bin_ + "/initdb", "-D", DataFolder(), "--auth=trust", "-U", Superuser(),
                    "--no-sync", "-E", "UTF8", "--locale=C"},
                   true),
               "initdb");
        std::string quoted;
        for (const char c : folder_.Path())
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        std::ofstream(DataFolder() + "/postgresql.conf", std::ios::app)
            << "\n# A throwaway cluster for tests: a socket in its own folder only, no syncs.\n"
            << "listen_addresses = ''\n"
            << "unix_socket_directories = '" << quoted << "'\n"
            << "fsync = off\n"
            << "full_page_writes = off\n"
            << "shared_buffers = 16MB\n"
            << "max_connections = 32\n";
        StartWatchdog();
        try {
            StartOnFreePort();
        } catch (...) {
            EndWatchdog();
            throw;
        }
    }

    // Stops the server at once and removes the folder.
    ~PostgresCluster() { EndWatchdog(); }

    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // The folder that holds the server's socket (and the cluster).
    const std::string& SocketFolder() const { return folder_.Path(); }
    // The cluster's data: postgresql.conf and the rest.
    std::string DataFolder() const { return folder_.Path() + "/data"; }
    // The port, which here only names the socket file in SocketFolder().
    int Port() const { return port_; }
    const std::string& Superuser() const {
        static const std::string name = "postgres";
        return name;
    }
    // postgresql://postgres@localhost:PORT/DATABASE?host=SOCKETFOLDER
    std::string Url(const std::string& database) const {
        return "postgresql://" + Superuser() + "@localhost:" + std::to_string(port_) + "/" +
               database + "?host=" + folder_.Path();
    }

    // Makes an empty database; std::runtime_error when the server refuses.
    void CreateDatabase(const std::string& name) const {
        Expect(Run({bin_ + "/createdb", "-h", folder_.Path(), "-p", std::to_string(port_), "-U",
                    Superuser(), name},
                   false),
               "createdb " + name);
    }

    // Stops the server and keeps its data; connections are cut, new ones are refused.
    void Stop() {
        Expect(Run({bin_ + "/pg_ctl", "-D", DataFolder(), "-m", "fast", "-w", "-t", "60", "stop"},
                   true),
               "pg_ctl stop");
    }
    // Starts the stopped server again on the same port; std::runtime_error when it fails.
    void Start() { Expect(StartOn(port_), "pg_ctl start"); }

    // The server's main process while it runs, else 0.
    pid_t ServerProcess() const {
        std::ifstream file(DataFolder() + "/postmaster.pid");
        long pid = 0;
        if (!(file >> pid) || !ProcessRuns(static_cast<pid_t>(pid)))
            return 0;
        return static_cast<pid_t>(pid);
    }

    // The last lines of the server's log.
    std::string LogTail() const {
        const std::string log = ReadWholeFile(LogFile());
        std::size_t start = log.size();
        for (int lines = 0; lines <= 20 && start > 0;)
            if (log[--start] == '\n')
                ++lines;
        return log.substr(start);
    }

private:
    std::string LogFile() const { return folder_.Path() + "/server.log"; }

    // The newest installed version's programs first, as Debian installs them, then PATH.
    static std::string ServerPrograms() {
        namespace fs = std::filesystem;
        std::vector<std::pair<double, std::string>> versions;
        std::error_code ec;
        if (fs::is_directory("/usr/lib/postgresql", ec))
            for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
                versions.emplace_back(std::strtod(entry.path().filename().c_str(), nullptr),
                                      entry.path().string() + "/bin");
        std::sort(versions.begin(), versions.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> folders;
        for (const auto& version : versions)
            folders.push_back(version.second);
        for (const std::string& folder : PathFolders())
            folders.push_back(folder);
        for (const std::string& folder : folders)
            if (::access((folder + "/initdb").c_str(), X_OK) == 0 &&
                ::access((folder + "/pg_ctl").c_str(), X_OK) == 0)
                return folder;
        return {};
    }

    static std::vector<std::string> PathFolders() {
        std::vector<std::string> folders;
        const char* path = std::getenv("PATH");
        std::string rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
        for (std::size_t colon; !rest.empty(); rest.erase(0, colon + 1)) {
            colon = std::min(rest.find(':'), rest.size());
            if (colon > 0)
                folders.push_back(rest.substr(0, colon));
            if (colon == rest.size())
                break;
        }
        return folders;
    }

    static std::string Setpriv() {
        for (const std::string& folder : PathFolders())
            if (::access((folder + "/setpriv").c_str(), X_OK) == 0)
                return folder + "/setpriv";
        return "/usr/bin/setpriv";
    }

    // Under root the server runs as "nobody", which must own the folder and reach it.
    void GiveFolderToNobody() {
        // getpwnam's result is shared between threads; clusters may be made in several at once.
        passwd entry{};
        passwd* nobody = nullptr;
        char buffer[4096];
        if (::getpwnam_r("nobody", &entry, buffer, sizeof buffer, &nobody) != 0 || !nobody ||
            ::chown(folder_.Path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("PostgreSQL test cluster: cannot give " + folder_.Path() +
                                     " to the user nobody");
        const std::string closed = NobodyCannotRead({folder_.Path()});
        if (!closed.empty())
            throw std::runtime_error("PostgreSQL test cluster: " + closed);
    }

    // The server's own programs run as the server's user, the clients as ourselves.
    ProgramRun Run(std::vector<std::string> argv, bool asServer) const {
        if (asServer && RunningAsRoot()) {
            argv = AsNobody(argv);
            argv[0] = Setpriv();
        }
        RunSetting setting;
        setting.folder = folder_.Path();
        setting.unset = {"PGHOST",        "PGHOSTADDR", "PGPORT",      "PGDATA",
                         "PGUSER",        "PGDATABASE", "PGOPTIONS",   "PGSERVICE",
                         "PGSERVICEFILE", "PGPASSFILE", "PGSYSCONFDIR"};
        setting.set = {{"LC_ALL", "C"}};
        setting.limit = std::chrono::seconds(90);
        setting.closeOthers = true;
        return RunProgram(argv, setting);
    }

    void Expect(const ProgramRun& run, const std::string& what) const {
        if (run.status == 0)
            return;
        throw std::runtime_error("PostgreSQL test cluster in " + folder_.Path() + ": " + what +
                                 " failed (status " + std::to_string(run.status) + ")\n" + run.out +
                                 run.err + "server log:\n" + LogTail());
    }

    ProgramRun StartOn(int port) const {
        return Run({bin_ + "/pg_ctl", "-D", DataFolder(), "-l", LogFile(), "-o",
                    "-p " + std::to_string(port), "-w", "-t", "60", "start"},
                   true);
    }

    // The port only names the socket in a folder of our own, so clusters of parallel test
    // programs cannot meet there; a port is still picked per program and per cluster so that
    // no two of them share one, and another is tried when one is taken after all.
    void StartOnFreePort() {
        static std::atomic<unsigned> made{0};
        const unsigned first =
            (static_cast<unsigned>(::getpid()) * 2654435761u + made++ * 7919u) % 30000u;
        ProgramRun run;
        for (unsigned attempt = 0; attempt < 4; ++attempt) {
            port_ = 20000 + static_cast<int>((first + attempt * 101u) % 30000u);
            run = StartOn(port_);
            const std::string log = LogTail();
            if (run.status == 0 || (log.find("lock file") == std::string::npos &&
                                    log.find("could not bind") == std::string::npos))
                break;
        }
        Expect(run, "pg_ctl start");
    }

    // A shell left in a session of its own waits until every copy of a pipe's writing end is
    // closed (ours, when we go or die), then stops the server and removes the folder. Its
    // second pipe tells us when it has done so.
    void StartWatchdog() {
        std::vector<std::string> argv = {
            "/bin/sh",
            "-c",
            "trap '' HUP INT; (read -r line <&3; folder=$1; shift; \"$@\" >/dev/null 2>&1; "
            "rm -rf \"$folder\") &",
            "sh",
            folder_.Path(),
            bin_ + "/pg_ctl",
            "-D",
            DataFolder(),
            "-m",
            "immediate",
            "-w",
            "-t",
            "60",
            "stop"};
        if (RunningAsRoot()) {
            std::vector<std::string> stop(argv.begin() + 5, argv.end());
            stop = AsNobody(stop);
            stop[0] = Setpriv();
            argv.resize(5);
            argv.insert(argv.end(), stop.begin(), stop.end());
        }
        // Made before the fork: the child of a threaded program may only make calls that take
        // no lock until it runs the shell.
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        int wake[2], done[2];
        if (::pipe2(wake, O_CLOEXEC) != 0)
            throw std::runtime_error("PostgreSQL test cluster: cannot make a pipe");
        if (::pipe2(done, O_CLOEXEC) != 0) {
            ::close(wake[0]);
            ::close(wake[1]);
            throw std::runtime_error("PostgreSQL test cluster: cannot make a pipe");
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            const int wakeEnd = ::fcntl(wake[0], F_DUPFD, 10);
            const int doneEnd = ::fcntl(done[1], F_DUPFD, 10);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::dup2(wakeEnd, 3);
            ::dup2(doneEnd, 4);
            ::close_range(5, ~0U, 0);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(wake[0]);
        ::close(done[1]);
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            ::close(wake[1]);
            ::close(done[0]);
            throw std::runtime_error("PostgreSQL test cluster: cannot start its watchdog");
        }
        wake_ = wake[1];
        done_ = done[0];
    }

    void EndWatchdog() {
        const pid_t server = ServerProcess();
        ::close(wake_);
        // Waits for the watchdog's end: the server's stop is bounded by pg_ctl's own limit.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        char byte;
        while (std::chrono::steady_clock::now() < limit) {
            pollfd ready{done_, POLLIN, 0};
            if (::poll(&ready, 1, 1000) < 0 && errno != EINTR)
                break;
            if (ready.revents != 0 && ::read(done_, &byte, 1) <= 0)
                break;
        }
        ::close(done_);
        // The server removes its pid file a moment before its process ends.
        while (ProcessRuns(server) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::string bin_;
    TempFolder folder_;
    int port_ = 0;
    int wake_ = -1;
    int done_ = -1;
};
