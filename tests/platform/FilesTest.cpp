#include "platform/files/Files.h"
#include "platform/files/SafeFileWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Names with a leading dot count too, so a temporary left behind is noticed.
size_t EntriesIn(const std::string& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                             std::filesystem::directory_iterator()));
}

TEST(Files, FoldersAndCurrentFolder) {
    TempFolder tmp;
    const std::string sub = tmp / "DatiCons";
    EXPECT_FALSE(FolderExists(sub));
    EXPECT_TRUE(CreateFolder(sub));
    EXPECT_TRUE(CreateFolder(sub)); // already there is fine
    // CreateFolder makes one level only; missing parents are the business of CreateFolders.
    EXPECT_FALSE(CreateFolder(tmp / "no/such/parent"));
    WriteWholeFile(tmp / "plain", "x");
    // An existing folder counts as success, but a plain file of that name does not.
    EXPECT_FALSE(CreateFolder(tmp / "plain"));
    EXPECT_TRUE(FileExists(tmp / "plain"));
    EXPECT_FALSE(FileExists(sub));

    // The current folder belongs to the whole process, so it is remembered here and set back at
    // the end.
    const std::string before = CurrentFolder();
    ASSERT_TRUE(SetCurrentFolder(sub));
    // Both sides are resolved, because the temporary folder's path may itself lead through a link.
    EXPECT_EQ(std::filesystem::canonical(CurrentFolder()), std::filesystem::canonical(sub));
    EXPECT_FALSE(SetCurrentFolder(tmp / "missing"));
    ASSERT_TRUE(SetCurrentFolder(before));
}

TEST(Files, CreateFoldersMakesTheMissingParentsWithTheModeGiven) {
    TempFolder tmp;
    // The umask takes bits away from the modes asked for. Fixing it at 022 makes the results below
    // the same on every machine; neither 0700 nor 0750 loses a bit to it.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(CreateFolders(tmp / "a/b/c", 0700), 0);
    EXPECT_EQ(CreateFolders(tmp / "a/b/c", 0700), 0); // already there
    // The slash at the end adds no further level. a and a/b exist by now and must keep 0700
    // although 0750 is given.
    EXPECT_EQ(CreateFolders(tmp / "a/b/d/", 0750), 0);
    ::umask(mask);
    for (const char* made : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(std::filesystem::status(tmp / made).permissions(),
                  std::filesystem::perms::owner_all)
            << made;
    EXPECT_EQ(std::filesystem::status(tmp / "a/b/d").permissions(), std::filesystem::perms(0750));
    // A folder that was there keeps its mode.
    EXPECT_EQ(std::filesystem::status(tmp.Path()).permissions(), std::filesystem::perms(0700));

    WriteWholeFile(tmp / "plain", "x");
    // The result is an errno value, with 0 for success. A plain file is reported alike as the last
    // part of the path and in its middle.
    EXPECT_EQ(CreateFolders(tmp / "plain", 0700), ENOTDIR);
    EXPECT_EQ(CreateFolders(tmp / "plain/sub", 0700), ENOTDIR);
    EXPECT_EQ(ReadWholeFile(tmp / "plain"), "x");
}

TEST(Files, TheUsersDataFolderFollowsTheXdgRules) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedData = data ? data : "", savedHome = home ? home : "";
    // Without HOME the home is the one the password database gives this user.
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string own = user->pw_dir;
    const struct {
        const char* data; // nullptr: unset
        const char* home; // nullptr: unset
        std::string folder;
    } table[] = {
        {"/srv/u/data", "/home/w", "/srv/u/data/dravina"},
        // A relative value is no base folder at all.
        {"data", "/home/w", "/home/w/.local/share/dravina"},
        {"", "/home/w", "/home/w/.local/share/dravina"},
        {nullptr, "/home/w", "/home/w/.local/share/dravina"},
        {nullptr, nullptr, own + "/.local/share/dravina"},
        {nullptr, "", own + "/.local/share/dravina"},
        {nullptr, "home/w", own + "/.local/share/dravina"},
        {"/srv/u/data", nullptr, "/srv/u/data/dravina"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(std::string(c.data ? c.data : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        if (c.data)
            ::setenv("XDG_DATA_HOME", c.data, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        if (c.home)
            ::setenv("HOME", c.home, 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(UserDataFolder(), c.folder);
    }
    if (data)
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(Files, FindsNamesWhateverTheirCase) {
    TempFolder tmp;
    WriteWholeFile(tmp / "cns_demo0001$01.dcn", "a");
    std::filesystem::create_directory(tmp / "CNS_DIR$01.DCN");
    // The result is the name as it stands on disk, not the one asked for.
    EXPECT_EQ(FindFileNoCase(tmp.Path(), "CNS_DEMO0001$01.DCN"), "cns_demo0001$01.dcn");
    EXPECT_EQ(FindFileNoCase(tmp.Path(), "cns_demo0001$01.dcn"), "cns_demo0001$01.dcn");
    EXPECT_EQ(FindFileNoCase(tmp.Path(), "CNS_DIR$01.DCN"), std::nullopt); // folders are no files
    EXPECT_EQ(FindFileNoCase(tmp.Path(), "CNS_DEMO0002$01.DCN"), std::nullopt);
    // A missing folder gives the same empty result as a missing file.
    EXPECT_EQ(FindFileNoCase(tmp / "missing", "x"), std::nullopt);
    // Now two names differ only in case, and the exact match must win whichever the folder lists
    // first.
    WriteWholeFile(tmp / "CNS_DEMO0001$01.DCN", "b");
    EXPECT_EQ(FindFileNoCase(tmp.Path(), "CNS_DEMO0001$01.DCN"), "CNS_DEMO0001$01.DCN");
}

TEST(Files, NamePartAndStamps) {
    EXPECT_EQ(FileNamePart("/home/w/CNS_A$1.DCN"), "CNS_A$1.DCN");
    // Backslashes separate folders as well, even though they are ordinary characters in file names
    // on Linux.
    EXPECT_EQ(FileNamePart("C:\\Dati\\English.dvl"), "English.dvl");
    EXPECT_EQ(FileNamePart("plain"), "plain");
    const LocalStamp s = LocalTimeStamp();
    // The values change with the clock, so only length and digits can be checked.
    EXPECT_EQ(s.date.size(), 8u);
    EXPECT_EQ(s.time.size(), 6u);
    EXPECT_EQ(s.date.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(s.time.find_first_not_of("0123456789"), std::string::npos);
}

TEST(SafeFileWriter, CommitReplacesTheTargetAndLeavesNoTemporary) {
    TempFolder tmp;
    const std::string target = tmp / "C_Cns.cfg";
    WriteWholeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        SafeFileWriter w(target);
        ASSERT_TRUE(w.IsOpen()) << w.Error();
        EXPECT_TRUE(w.Write("new "));
        // The length is given because the text holds a zero byte; without it the string would end
        // there and the last character would be lost.
        EXPECT_TRUE(w.Write(std::string("bytes\0!", 7)));
        EXPECT_EQ(ReadWholeFile(target), "old"); // nothing visible before the commit
        EXPECT_TRUE(w.Commit());
    }
    EXPECT_EQ(ReadWholeFile(target), std::string("new bytes\0!", 11));
    // One entry means that the temporary has become the target or is gone.
    EXPECT_EQ(EntriesIn(tmp.Path()), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // a replaced file keeps its permissions
}

TEST(SafeFileWriter, FailuresLeaveTheOldFileWhole) {
    TempFolder tmp;
    const std::string target = tmp / "keep.cfg";
    WriteWholeFile(target, "previous content");

    { // abandoned without a commit
        // The writer goes out of scope without Commit, so its destructor has to remove the
        // temporary.
        SafeFileWriter w(target);
        EXPECT_TRUE(w.Write("half a docu"));
    }
    EXPECT_EQ(ReadWholeFile(target), "previous content");
    EXPECT_EQ(EntriesIn(tmp.Path()), 1u);

    { // the folder cannot take new files
        SafeFileWriter w(tmp / "missing/keep.cfg");
        // A failed open is told through IsOpen and Error, not by an exception, and later calls
        // just return false.
        EXPECT_FALSE(w.IsOpen());
        EXPECT_EQ(w.Error(), ENOENT);
        EXPECT_FALSE(w.Write("x"));
        EXPECT_FALSE(w.Commit());
    }

    { // the disk refuses the bytes: a file size limit makes write() fail with EFBIG
        // By default this signal ends the process. Ignored, it lets write() return the error that
        // the test is after.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Only the soft limit is lowered, since an unprivileged process could not raise the hard
        // one again.
        small.rlim_cur = 8;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // Results are kept and checked once the limit is lifted, because it applies to every file
        // of the process, a redirected test log included.
        bool wrote, committed;
        int error;
        {
            SafeFileWriter w(target);
            wrote = w.Write(std::string(64, 'z'));
            committed = w.Commit();
            // Read after Commit, which must not hide the error of the failed write.
            error = w.Error();
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(wrote);
        EXPECT_FALSE(committed);
        EXPECT_EQ(error, EFBIG);
    }
    EXPECT_EQ(ReadWholeFile(target), "previous content");
    EXPECT_EQ(EntriesIn(tmp.Path()), 1u);
}

// A save of `target` in another process that has written its bytes and waits, holding its
// temporary, until it is told to commit or is killed.
class SaveInAnotherProcess {
public:
    // Returns once the child has reported on its write, so a test that sees Written() knows that
    // the temporary is there. If a pipe or the fork fails, written_ stays false.
    SaveInAnotherProcess(const std::string& target, const std::string& bytes) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        pid_ = ::fork();
        // The child closes the ends it does not use; otherwise its own copy of the writing end
        // would keep the read below from ever noticing that the parent is gone.
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            SafeFileWriter writer(target);
            const char written = writer.Write(bytes) ? 'w' : 'f';
            char go = 0;
            // Waits here with the temporary open. The exits use _exit, which runs no destructors
            // and leaves the test framework's state, copied by the fork, untouched.
            if (::write(fromChild[1], &written, 1) != 1 || ::read(toChild[0], &go, 1) != 1)
                ::_exit(3);
            ::_exit(writer.Commit() ? 0 : 1);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        go_ = toChild[1];
        char written = 0;
        // Should the child die first, the read returns 0 instead of blocking, because the parent
        // has closed its own copy of the writing end.
        written_ = ::read(fromChild[0], &written, 1) == 1 && written == 'w';
        ::close(fromChild[0]);
    }
    ~SaveInAnotherProcess() {
        // pid_ is positive only while a child is unreaped. The check matters, since kill with -1
        // would signal every process it may reach.
        if (pid_ > 0)
            Kill();
        if (go_ >= 0)
            ::close(go_);
    }
    bool Written() const { return written_; }
    // Call it only while the child runs. The wait makes sure that the process, and any lock or
    // open file it held, is gone on return.
    void Kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // The exit status of the commit: 0 when it went through.
    int Commit() {
        // One byte releases the child, whose exit status then carries the result of its commit.
        const char go = 'g';
        int status = -1;
        if (::write(go_, &go, 1) != 1 || ::waitpid(pid_, &status, 0) != pid_)
            return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool written_ = false;
};

// Finds names that start with a dot, the target's name and another dot. Look-alikes match too, so
// it is used before those are made or where there are none.
std::set<std::string> Temporaries(const TempFolder& folder, const std::string& name) {
    std::set<std::string> found;
    for (const std::string& entry : folder.Entries())
        if (entry.rfind("." + name + ".", 0) == 0)
            found.insert(entry);
    return found;
}

bool Save(const std::string& target, const std::string& bytes) {
    SafeFileWriter w(target);
    // A failed write skips the commit, and the target stays as it was.
    return w.Write(bytes) && w.Commit();
}

TEST(SafeFileWriter, NextSaveRemovesTheTemporaryOfAKilledSaveAndNothingElse) {
    TempFolder tmp;
    const std::string target = tmp / "C_Cns.cfg";
    WriteWholeFile(target, "old");
    {
        // The child has written its full megabyte before the kill, which the size check below
        // confirms on the file it left.
        SaveInAnotherProcess killed(target, std::string(1 << 20, 'k'));
        ASSERT_TRUE(killed.Written());
        killed.Kill();
    }
    const std::set<std::string> stale = Temporaries(tmp, "C_Cns.cfg");
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(std::filesystem::file_size(tmp / *stale.begin()), 1u << 20);

    // Names that only look alike, another file's temporary, and a link are not ours to remove.
    const std::set<std::string> others = {".C_Cns.cfg.old", ".C_Cns.cfg.ab-123",
                                          ".C_Cns.cfg.abc1234", ".Other.cfg.AbC123"};
    for (const std::string& name : others)
        WriteWholeFile(tmp / name, "someone's");
    // The name would fit a temporary, but it is a link to the target itself.
    std::filesystem::create_symlink("C_Cns.cfg", tmp / ".C_Cns.cfg.Zz9999");

    ASSERT_TRUE(Save(target, "new"));
    EXPECT_EQ(ReadWholeFile(target), "new");
    std::set<std::string> expected = others;
    // The killed save's temporary is missing from this set, so the comparison proves that it was
    // removed and the rest was not.
    expected.insert({"C_Cns.cfg", ".C_Cns.cfg.Zz9999"});
    EXPECT_EQ(tmp.Entries(), expected);
    for (const std::string& name : others)
        EXPECT_EQ(ReadWholeFile(tmp / name), "someone's") << name;
}

TEST(SafeFileWriter, TemporaryOfASaveInProgressIsLeftToIt) {
    TempFolder tmp;
    const std::string target = tmp / "C_Cns.cfg";
    WriteWholeFile(target, "old");
    // Stays alive through the save below, which must tell this temporary from an abandoned one.
    SaveInAnotherProcess live(target, "theirs");
    ASSERT_TRUE(live.Written());
    const std::set<std::string> theirs = Temporaries(tmp, "C_Cns.cfg");
    ASSERT_EQ(theirs.size(), 1u);

    ASSERT_TRUE(Save(target, "mine"));
    EXPECT_EQ(ReadWholeFile(target), "mine");
    EXPECT_EQ(Temporaries(tmp, "C_Cns.cfg"), theirs);
    EXPECT_EQ(ReadWholeFile(tmp / *theirs.begin()), "theirs");

    // The other save still goes through after ours, and the last commit decides the content.
    EXPECT_EQ(live.Commit(), 0);
    EXPECT_EQ(ReadWholeFile(target), "theirs");
    EXPECT_EQ(tmp.Entries(), std::set<std::string>{"C_Cns.cfg"});
}

struct LinkCase {
    const char* name;
    // Makes the links in the folder; returns the file the save must end in.
    std::function<std::string(const TempFolder&)> make;
};

TEST(SafeFileWriter, ASymbolicLinkIsKeptAndTheFileItLeadsToReplaced) {
    namespace fs = std::filesystem;
    // A relative link is read from the folder the link is in: hop.cfg lies in a, so b/final.cfg
    // means a/b/final.cfg.
    const std::vector<LinkCase> cases = {
        {"relative link in the same folder",
         [](const TempFolder& f) {
             WriteWholeFile(f / "real.cfg", "old");
             fs::create_symlink("real.cfg", f / "C_Cns.cfg");
             return f / "real.cfg";
         }},
        {"absolute link into another folder",
         [](const TempFolder& f) {
             fs::create_directory(f / "store");
             WriteWholeFile(f / "store/settings.cfg", "old");
             fs::create_symlink(f / "store/settings.cfg", f / "C_Cns.cfg");
             return f / "store/settings.cfg";
         }},
        {"chain of links, relative to each link's folder",
         [](const TempFolder& f) {
             fs::create_directories(f / "a/b");
             WriteWholeFile(f / "a/b/final.cfg", "old");
             fs::create_symlink("b/final.cfg", f / "a/hop.cfg");
             fs::create_symlink("a/hop.cfg", f / "C_Cns.cfg");
             return f / "a/b/final.cfg";
         }},
        {"link to a file not made yet",
         [](const TempFolder& f) {
             fs::create_directory(f / "store");
             fs::create_symlink("store/new.cfg", f / "C_Cns.cfg");
             return f / "store/new.cfg";
         }},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const std::string real = c.make(tmp);
        const fs::path before = fs::read_symlink(tmp / "C_Cns.cfg");
        // The last case has no file yet, so there are no permissions to keep.
        const bool existed = fs::exists(real);
        if (existed)
            fs::permissions(real, fs::perms(0640));
        ASSERT_TRUE(Save(tmp / "C_Cns.cfg", "new"));
        // Fatal, because read_symlink throws when the link has been replaced by a plain file.
        ASSERT_TRUE(fs::is_symlink(tmp / "C_Cns.cfg"));
        EXPECT_EQ(fs::read_symlink(tmp / "C_Cns.cfg"), before);
        EXPECT_EQ(ReadWholeFile(real), "new");
        // symlink_status does not follow links, so this proves that the end of the chain is a
        // plain file itself.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(real)));
        if (existed) { // a replaced file keeps its permissions
            EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
        }
        // Subfolders are searched as well, because the file replaced may lie in another folder
        // than the link.
        for (const auto& entry : fs::recursive_directory_iterator(tmp.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".C_Cns"), std::string::npos)
                << entry.path();
    }

    TempFolder loop;
    // Each link leads to the other, so following them never reaches a file. The open must give up
    // with an error and leave both links in place.
    fs::create_symlink("b.cfg", loop / "a.cfg");
    fs::create_symlink("a.cfg", loop / "b.cfg");
    SafeFileWriter w(loop / "a.cfg");
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(w.Error(), ELOOP);
    EXPECT_EQ(loop.Entries(), (std::set<std::string>{"a.cfg", "b.cfg"}));
}

} // namespace
