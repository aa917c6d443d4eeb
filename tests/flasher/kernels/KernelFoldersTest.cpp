// Where the kernel of a CPU comes from: the folder given, the user's, the installed one, or the
// programmer itself; and a file found that is refused stops the search.
#include "flasher/kernels/KernelFolders.h"

#include "flasher/kernels/EKernel.h"
#include "flasher/kernels/Kernels.h"
#include "platform/files/Files.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/LineText.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserDataHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace flasher;
namespace fs = std::filesystem;

namespace {

// What stands under the file name: a good kernel, one without its end line, or a FIFO or folder
// that is there but is no regular file.
enum class Holds { Kernel, Broken, Fifo, Folder };

// `holds` defaults to a good kernel, so a row need only give the folder and the name.
struct Entry {
    std::string folder; // under the test's folder
    std::string name;
    Holds holds = Holds::Kernel;
};

// The CPU's built-in kernel under a label naming its folder; broken, it lacks its end line.
void Place(const TempFolder& tmp, const Entry& entry, int cpu) {
    // May be several folders deep, or there already from an earlier entry; create_directories()
    // accepts both.
    const std::string folder = tmp / entry.folder;
    fs::create_directories(folder);
    const std::string path = folder + "/" + entry.name;
    std::vector<std::string> lines = KernelLines(cpu);
    const std::string label = "KERNEL " + entry.folder;
    // Replacing only the header leaves the code as it was and lets a test tell from Label() which
    // folder's file was read.
    lines.front() = MakeSRecord("S0", 0, 2, std::vector<std::uint8_t>(label.begin(), label.end()));
    if (entry.holds == Holds::Broken)
        lines.pop_back();
    const std::string text = LineText(lines);
    switch (entry.holds) {
    case Holds::Kernel:
    case Holds::Broken:
        WriteWholeFile(path, text);
        break;
    case Holds::Fifo:
        // ASSERT_EQ returns from this function only, which is why it must be void; the calling
        // test goes on with the failure recorded.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Holds::Folder:
        fs::create_directory(path);
        break;
    }
}

// A row expects either a kernel, through `used`, or an error. The default for `error` lets the
// rows that succeed end at `used`.
struct SearchCase {
    const char* what;
    std::vector<Entry> entries;
    // The folder given, under the test's folder; empty: none.
    std::string given;
    // The file used, under the test's folder, or "built-in"; empty when the search fails.
    std::string used;
    // The error, "@" standing for the test's folder.
    std::string error = {};
};

// The test's folder gets its name only at run time, so the table writes "@" and this puts the path
// in before the comparison.
std::string Expanded(const std::string& text, const std::string& folder) {
    std::string out;
    for (const char c : text)
        out += c == '@' ? folder : std::string(1, c);
    return out;
}

TEST(KernelFolders, TheFirstFolderHoldingTheFileGivesTheKernel) {
    // All three have the same file name, so only the order of the folders can decide between them.
    const Entry given{"given", "H8S2345.kpg"};
    const Entry user{"user", "H8S2345.kpg"};
    const Entry installed{"installed", "H8S2345.kpg"};
    // The first rows fix the order given, user, installed, built-in. The later ones fix when the
    // search must not go on: a given folder that lacks the file, or a found file that is refused,
    // is an error even with a good kernel in a later folder. A name differing only in case is
    // found, and the origin keeps the spelling on disk.
    const SearchCase table[] = {
        {"no folder there", {}, "", "built-in"},
        {"folders without the file",
         {{"user", "SH7044.kpg"}, {"installed", "H83048.kpg"}},
         "",
         "built-in"},
        {"installed only", {installed}, "", "installed/H8S2345.kpg"},
        {"the user's before the installed", {user, installed}, "", "user/H8S2345.kpg"},
        {"the given before all", {given, user, installed}, "given", "given/H8S2345.kpg"},
        {"the given with a trailing slash", {given}, "given/", "given/H8S2345.kpg"},
        {"another CPU's file is passed over",
         {{"user", "SH7044.kpg"}, installed},
         "",
         "installed/H8S2345.kpg"},
        {"a name in another case", {{"user", "h8s2345.KPG"}, installed}, "", "user/h8s2345.KPG"},

        {"the given folder lacks the file",
         {{"given", "SH7044.kpg"}, user, installed},
         "given",
         "",
         "Kernel folder \"@/given\" holds no H8S2345.kpg"},
        {"the given folder is not there",
         {user},
         "nowhere",
         "",
         "Kernel folder \"@/nowhere\": No such file or directory"},
        {"the given folder is a file",
         {given},
         "given/H8S2345.kpg",
         "",
         "Kernel folder \"@/given/H8S2345.kpg\": Not a directory"},
        {"the given file is refused",
         {{"given", "H8S2345.kpg", Holds::Broken}, user},
         "given",
         "",
         "Kernel file \"@/given/H8S2345.kpg\": no end line (S8)"},
        {"the user's file is refused",
         {{"user", "H8S2345.kpg", Holds::Broken}, installed},
         "",
         "",
         "Kernel file \"@/user/H8S2345.kpg\": no end line (S8)"},
        {"the installed file is refused",
         {{"installed", "H8S2345.kpg", Holds::Broken}},
         "",
         "",
         "Kernel file \"@/installed/H8S2345.kpg\": no end line (S8)"},
        {"a FIFO under the name",
         {{"user", "H8S2345.kpg", Holds::Fifo}, installed},
         "",
         "",
         "Kernel file \"@/user/H8S2345.kpg\": not a regular file"},
        {"a folder under the name",
         {{"user", "H8S2345.kpg", Holds::Folder}, installed},
         "",
         "",
         "Kernel file \"@/user/H8S2345.kpg\": not a regular file"},
    };
    for (const SearchCase& c : table) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so no file of an earlier row can be found.
        TempFolder tmp;
        for (const Entry& entry : c.entries)
            Place(tmp, entry, CpuH8S2345);
        // An empty `given` must stay empty to mean no folder given; joined to the test's folder it
        // would name a folder to search. The other two are passed even where the row never made
        // them.
        const KernelFolders folders{c.given.empty() ? "" : tmp / c.given, tmp / "user",
                                    tmp / "installed"};
        try {
            const BootKernel kernel = folders.Find(CpuH8S2345);
            // Catches a row that should have failed but found a kernel; the catch below does the
            // reverse, comparing an unexpected error with the empty text.
            EXPECT_EQ(c.error, "") << "found " << kernel.Origin();
            if (c.used == "built-in") {
                EXPECT_TRUE(kernel.IsBuiltIn());
                EXPECT_EQ(kernel.Origin(), "built-in");
                EXPECT_EQ(kernel.Label(), "KERNEL H8S2345 V2.01");
            } else {
                EXPECT_FALSE(kernel.IsBuiltIn());
                EXPECT_EQ(kernel.Origin(), tmp / c.used);
                // The label was made from the folder, the part before the slash: user/H8S2345.kpg
                // must carry "KERNEL user".
                EXPECT_EQ(kernel.Label(), "KERNEL " + c.used.substr(0, c.used.find('/')));
            }
            // Place() changes the header but not the number of lines, so a file's kernel and the
            // built-in one are equally long.
            EXPECT_EQ(kernel.Lines().size(), KernelLines(CpuH8S2345).size());
        } catch (const EKernel& e) {
            EXPECT_EQ(e.Message(), Expanded(c.error, tmp.Path()));
        }
    }
}

TEST(KernelFolders, TheUsersFolderIsTheKernelsFolderOfTheUserDataFolder) {
    TempFolder tmp;
    // Has to stand before Standard() and FindKernel() are called, so that the user's folder lies
    // in the test's folder and kernels of the person running the test play no part.
    UserDataHome home(tmp.Path());
    // A build tree has no installed data folder.
    ASSERT_EQ(platform::InstalledDataFolder(), "");
    const KernelFolders folders = KernelFolders::Standard("/opt/kernels");
    EXPECT_EQ(folders.given, "/opt/kernels");
    EXPECT_EQ(folders.user, tmp / "dravina/kernels");
    EXPECT_EQ(folders.installed, "");

    // The same call gives the built-in kernel now and the file once it is placed, so the folders
    // must be looked at on each call.
    EXPECT_TRUE(FindKernel(CpuSH7044F).IsBuiltIn());
    Place(tmp, {"dravina/kernels", "SH7044F.kpg"}, CpuSH7044F);
    const BootKernel kernel = FindKernel(CpuSH7044F);
    EXPECT_EQ(kernel.Origin(), tmp / "dravina/kernels/SH7044F.kpg");
    EXPECT_EQ(kernel.Label(), "KERNEL dravina/kernels");
    // Given a folder, only that folder counts.
    Place(tmp, {"given", "SH7044F.kpg"}, CpuSH7044F);
    // The user's file is still there, so this also shows that the given folder wins over it.
    EXPECT_EQ(FindKernel(CpuSH7044F, tmp / "given").Origin(), tmp / "given/SH7044F.kpg");
}

// This program copied into an installed tree finds the kernel of share/dravina/kernels there.
TEST(KernelFolders, TheInstalledFolderIsBesideTheProgram) {
    TempFolder tmp;
    const fs::path root = tmp.Path();
    fs::create_directories(root / "usr/bin");
    // The installed data folder is found from where the program lies: usr/bin here goes with
    // usr/share/dravina below the same root.
    const fs::path program = root / "usr/bin/test_flasher_kernels";
    // On Linux /proc/self/exe links to the running program, so the copy is this very test binary.
    fs::copy_file(fs::read_symlink("/proc/self/exe"), program);
    Place(tmp, {"usr/share/dravina/kernels", "SH7044.kpg"}, CpuSH7044);
    // GoogleTest leaves out tests named DISABLED_ unless told to run them, and the filter keeps
    // the copy from running this test again.
    const ProgramRun run = RunProgram({program.string(), "--gtest_also_run_disabled_tests",
                                       "--gtest_filter=InstalledKernels.DISABLED_Found"},
                                      {tmp.Path()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Status 0 alone is not enough: a filter that matches no test can also end with 0. This line
    // shows that the one test ran and passed.
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << run.out;
}

// Run only by the test above, from the installed tree.
TEST(InstalledKernels, DISABLED_Found) {
    // An empty home of its own: a kernel in the user's folder would be taken before the installed
    // one.
    TempFolder home;
    UserDataHome inHome(home.Path());
    const std::string installed = platform::InstalledDataFolder();
    // Fails when the program does not run from an installed tree, where the rest would have no
    // folder to check.
    ASSERT_NE(installed, "");
    EXPECT_EQ(KernelFolders::Standard().installed, installed + "/kernels");
    const BootKernel kernel = FindKernel(CpuSH7044);
    EXPECT_EQ(kernel.Origin(), installed + "/kernels/SH7044.kpg");
    EXPECT_EQ(kernel.Label(), "KERNEL usr/share/dravina/kernels");
    // The installed folder holds SH7044.kpg only. The SH7044F looks for a file of its own name,
    // finds none and falls back to the built-in kernel.
    EXPECT_TRUE(FindKernel(CpuSH7044F).IsBuiltIn());
}

} // namespace
