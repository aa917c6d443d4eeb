// Both programs started where no display can be reached, as on a station's remote login: the
// window parts say so and exit 2, and the commands still work.
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> argv;
    int status;
    // Texts its error output must hold, and one it must not.
    std::vector<std::string> says;
};

void PrintTo(const NoDisplayCase& row, std::ostream* out) {
    *out << row.name;
}

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, SaysSoAndNamesWhatWorks) {
    TempFolder folder;
    const NoDisplayCase& row = GetParam();
    RunSetting setting{folder.Path()};
    setting.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    setting.limit = std::chrono::seconds(60);
    const ProgramRun run = RunProgram(row.argv, setting);
    EXPECT_EQ(run.status, row.status) << run.err;
    for (const std::string& text : row.says)
        EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    // Qt's own abort text tells a technician to reinstall, which never helps here.
    EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NoDisplay,
    testing::Values(
        NoDisplayCase{"ConsoleWindow",
                      {DRAVINA_PATH},
                      2,
                      {"dravina: no display was found", "dravina identify", "dravina --help"}},
        NoDisplayCase{"RecordingsViewer",
                      {DRAVINA_PATH, "view", "_Data0101270800.tut"},
                      2,
                      {"dravina: no display was found", "history"}},
        NoDisplayCase{
            "FlasherWindow",
            {FESSOLT_PATH},
            2,
            {"fessolt: no display was found", "fessolt --download FILE", "fessolt --check FILE"}},
        NoDisplayCase{"CommandsNeedNone",
                      {FESSOLT_PATH, "--check", std::string(FLASHER_DATA_DIR) + "/SAMPLE.kpg"},
                      0,
                      {}}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

} // namespace
