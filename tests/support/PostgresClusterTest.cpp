/*
 * Runs real PostgreSQL clusters and checks them from outside: through Qt SQL connections, through
 * /proc and through the exception texts. Session turns a cluster's URL into a connection, so the
 * tests cover the URL as well as the server. ServerProcesses and GoneWithin decide from the
 * process table and the file system whether a server has left anything behind. The last test also
 * runs a cluster in a separate program, because a killed process cannot check its own cleanup.
 */
#include "tests/support/PostgresCluster.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// A connection of its own through Qt's PostgreSQL driver, made from the cluster's URL as a
// store would make it: the query item "host" names the socket folder.
class Session {
public:
    // Does not throw when the connection is refused: the result and the error text are kept, so a
    // test can also expect a refusal. Qt finds connections by name in a registry of the whole
    // program, hence a new name for each Session.
    Session(const PostgresCluster& cluster, const std::string& database)
        : name_(QStringLiteral("session%1").arg(++count_)) {
        const QUrl url(QString::fromStdString(cluster.Url(database)));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        // QUrl's own host is "localhost", which would mean TCP, where the cluster does not listen.
        // A host that begins with a slash is taken by libpq as the folder of the socket.
        db.setHostName(QUrlQuery(url).queryItemValue(QStringLiteral("host")));
        db.setPort(url.port());
        db.setUserName(url.userName());
        // The path is "/records"; dropping its first character leaves the database name "records".
        db.setDatabaseName(url.path().mid(1));
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        opened_ = db.open();
        error_ = db.lastError().text().toStdString();
    }
    ~Session() {
        // The false keeps Qt from opening the connection again just to close it. The handle is a
        // temporary that ends with this statement, since removeDatabase expects that nothing still
        // uses the connection.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Opened() const { return opened_; }
    const std::string& Error() const { return error_; }

    // The first column of every row the statement gives, or "error: ..." when it fails.
    std::vector<std::string> Rows(const std::string& sql) const {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        if (!query.exec(QString::fromStdString(sql)))
            return {"error: " + query.lastError().text().toStdString()};
        std::vector<std::string> rows;
        // A statement that gives no rows, such as create or insert, returns an empty list, while a
        // failure returns one "error: ..." entry. That is why the tests can take empty() as
        // success.
        while (query.next())
            rows.push_back(query.value(0).isNull() ? "NULL"
                                                   : query.value(0).toString().toStdString());
        return rows;
    }

private:
    // A plain int without a lock, so Sessions are to be made on one thread; the test with threads
    // makes its own after the join.
    static inline int count_ = 0;
    QString name_;
    bool opened_ = false;
    std::string error_;
};

// The server's main process and its children that still run.
std::vector<pid_t> ServerProcesses(pid_t server) {
    std::vector<pid_t> running;
    if (ProcessRuns(server))
        running.push_back(server);
    // Entries that are not processes mostly have no readable stat file and are skipped. "self" has
    // one, but atoi makes its name 0, which ProcessRuns refuses.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // The command name stands in parentheses and may itself hold spaces or parentheses, so the
        // fields are counted from the last one. From "812 (postgres) S 790 ..." this leaves "S 790
        // ...", and the text after the next space gives the parent, 790.
        const std::string rest = line.substr(line.rfind(')') + 2);
        const pid_t parent = std::atoi(rest.substr(rest.find(' ') + 1).c_str());
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        if (parent == server && ProcessRuns(pid))
            running.push_back(pid);
    }
    return running;
}

// Until nothing of the server runs and its folder is gone; false when that takes too long.
bool GoneWithin(pid_t server, const std::string& folder, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The state is looked at before the clock, so a limit of zero still succeeds when everything
    // is already gone.
    while (!ServerProcesses(server).empty() || std::filesystem::exists(folder)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(PostgresCluster, StoresAndReadsBackThroughQtSqlByItsUrl) {
    PostgresCluster cluster;
    cluster.CreateDatabase("records");

    const QUrl url(QString::fromStdString(cluster.Url("records")));
    EXPECT_EQ(url.scheme().toStdString(), "postgresql");
    EXPECT_EQ(url.userName().toStdString(), cluster.Superuser());
    EXPECT_EQ(url.host().toStdString(), "localhost");
    EXPECT_EQ(url.port(), cluster.Port());
    EXPECT_EQ(url.path().toStdString(), "/records");
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("host")).toStdString(),
              cluster.SocketFolder());

    Session session(cluster, "records");
    ASSERT_TRUE(session.Opened()) << session.Error() << cluster.LogTail();
    EXPECT_EQ(session.Rows("select current_database()"), std::vector<std::string>{"records"});
    EXPECT_TRUE(session.Rows("create table engine (number int primary key, note text)").empty());
    EXPECT_TRUE(session.Rows("insert into engine values (7, 'Öl ✓'), (3, 'drei')").empty());
    // Ordered by number, row 3 comes before row 7, the reverse of the order inserted. The note
    // with non-ASCII letters shows that UTF-8 survives both ways.
    EXPECT_EQ(session.Rows("select note from engine order by number"),
              (std::vector<std::string>{"drei", "Öl ✓"}));

    // A name already taken is refused, and says so.
    try {
        cluster.CreateDatabase("records");
        ADD_FAILURE() << "a second database named records was made";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("already exists"), std::string::npos) << e.what();
    }
}

TEST(PostgresCluster, TwoMadeAtOnceAreApart) {
    // Made in two threads at the same time, as tests that run threads would.
    std::unique_ptr<PostgresCluster> clusters[2];
    std::string errors[2];
    std::vector<std::thread> makers;
    for (int i = 0; i < 2; ++i)
        makers.emplace_back([&, i] {
            // An exception that leaves a thread's function ends the whole program, so its text is
            // kept for the main thread. Each thread writes only its own slot, and the slots are
            // read after the join.
            try {
                clusters[i] = std::make_unique<PostgresCluster>();
            } catch (const std::runtime_error& e) {
                errors[i] = e.what();
            }
        });
    for (std::thread& maker : makers)
        maker.join();
    ASSERT_TRUE(clusters[0] && clusters[1]) << errors[0] << errors[1];
    PostgresCluster &first = *clusters[0], &second = *clusters[1];
    EXPECT_NE(first.Port(), second.Port());
    EXPECT_NE(first.SocketFolder(), second.SocketFolder());
    EXPECT_NE(first.ServerProcess(), second.ServerProcess());

    Session one(first, "postgres"), two(second, "postgres");
    ASSERT_TRUE(one.Opened()) << one.Error() << first.LogTail();
    ASSERT_TRUE(two.Opened()) << two.Error() << second.LogTail();
    EXPECT_TRUE(one.Rows("create table only_here (n int)").empty());
    EXPECT_EQ(one.Rows("select to_regclass('only_here')::text"),
              std::vector<std::string>{"only_here"});
    // to_regclass gives null for an unknown table instead of failing, so "NULL" here means a
    // working query that found no such table.
    EXPECT_EQ(two.Rows("select to_regclass('only_here')::text"), std::vector<std::string>{"NULL"});
}

// A server started while the test holds a pipe to a child (ecusim, a program under test) must
// not keep that pipe open, or the child would never see its input end.
TEST(PostgresCluster, HoldsNoneOfTheTestsDescriptors) {
    int ends[2];
    // Made with pipe, not with O_CLOEXEC, and before the cluster, so child processes inherit both
    // ends unless they are closed on purpose.
    ASSERT_EQ(::pipe(ends), 0);
    PostgresCluster cluster;
    cluster.Stop();
    cluster.Start();
    ::close(ends[1]);
    // The hang-up is reported only when no process has the writing end open. The cluster is still
    // running here, and the zero timeout means it must already have let go.
    pollfd ended{ends[0], POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 0), 1);
    EXPECT_NE(ended.revents & POLLHUP, 0) << "a process of the cluster holds the pipe";
    ::close(ends[0]);
}

TEST(PostgresCluster, StopMakesItUnreachableAndStartBringsItBackWithItsData) {
    PostgresCluster cluster;
    const int port = cluster.Port();
    {
        Session session(cluster, "postgres");
        ASSERT_TRUE(session.Opened()) << session.Error() << cluster.LogTail();
        EXPECT_TRUE(
            session.Rows("create table kept (n int); insert into kept values (42)").empty());
    }

    cluster.Stop();
    EXPECT_EQ(cluster.ServerProcess(), 0);
    const auto before = std::chrono::steady_clock::now();
    {
        Session refused(cluster, "postgres");
        EXPECT_FALSE(refused.Opened());
    }
    // Well under the session's connect_timeout of 10 seconds, so a connection that merely timed
    // out would not pass.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));

    cluster.Start();
    EXPECT_EQ(cluster.Port(), port);
    EXPECT_NE(cluster.ServerProcess(), 0);
    Session again(cluster, "postgres");
    ASSERT_TRUE(again.Opened()) << again.Error() << cluster.LogTail();
    EXPECT_EQ(again.Rows("select n from kept"), std::vector<std::string>{"42"});
}

TEST(PostgresCluster, AStartThatFailsSaysWhyFromTheServerLog) {
    PostgresCluster cluster;
    cluster.Stop();
    std::ofstream(cluster.DataFolder() + "/postgresql.conf", std::ios::app)
        << "no_such_setting = 1\n";
    try {
        cluster.Start();
        ADD_FAILURE() << "the server started with a setting it does not know";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"no_such_setting\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(cluster.ServerProcess(), 0);
}

// Whether the fixture is destroyed or its program dies, the server and the folder go.
TEST(PostgresCluster, NothingStaysWhenItGoesOrItsProgramDies) {
    {
        SCOPED_TRACE("destroyed");
        auto cluster = std::make_unique<PostgresCluster>();
        const pid_t server = cluster->ServerProcess();
        const std::string folder = cluster->SocketFolder();
        Session open(*cluster, "postgres");
        ASSERT_TRUE(open.Opened()) << open.Error();
        ASSERT_TRUE(ProcessRuns(server));
        // The list includes the server itself, so more than one entry proves that its children are
        // found; otherwise their absence later would show nothing.
        ASSERT_GT(ServerProcesses(server).size(), 1u) << "the server's helpers run";
        // The session is still open, so the stop must not wait for clients to leave.
        cluster.reset();
        // Gone when the destructor returns.
        EXPECT_TRUE(GoneWithin(server, folder, std::chrono::seconds(0)));
    }
    // Neither signal lets the holder run its destructors, so only the closing of its pipe by the
    // system can wake the watchdog.
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        ChildProcess holder({POSTGRES_CLUSTER_HOLDER});
        const std::string folder = holder.Line();
        // On failure the holder prints "error: ..." instead of a path, so a leading slash tells
        // the two apart.
        ASSERT_EQ(folder.rfind('/', 0), 0u) << folder << holder.Rest();
        const pid_t server = std::atoi(holder.Line().c_str());
        ASSERT_TRUE(ProcessRuns(server));
        ASSERT_TRUE(std::filesystem::exists(folder));
        ASSERT_TRUE(holder.Signal(signal));
        EXPECT_EQ(holder.Wait(), -1);
        // Nobody waits for the watchdog here as the destructor would, so the cleanup gets time to
        // finish.
        EXPECT_TRUE(GoneWithin(server, folder, std::chrono::seconds(30)));
    }
}

} // namespace
