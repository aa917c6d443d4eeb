// dravina report: the service sheet of an ECU that had an end-of-line write and a clear made by
// dravina against the stand-in ECU, and a download made by fessolt, read back with pdftotext.
#include "platform/production/ProductionRecord.h"
#include "platform/production/RecordQueue.h"
#include "platform/production/StoreAddress.h"
#include "tests/e2e/Station.h"
#include "tests/flasher/GeneratedImage.h"
#include "tests/platform/production/CoreApplication.h"
#include "tests/support/LineText.h"
#include "tests/support/ProgramRun.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"
#include "tools/ecusim/FlashSim.h"

#include <QUuid>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace ecusim;
using namespace platform;
using ::testing::HasSubstr;

namespace {

::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new CoreApplication);

const std::string kEngine = "AM6-900001";

std::string PdfText(const Station& station, const std::string& pdf, const char* mode) {
    const ProgramRun run =
        RunProgram({"/usr/bin/pdftotext", mode, pdf, "-"}, {station.folder.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// One ECU through a station: its end-of-line block written with new numbers, its codes cleared
// and a program downloaded.
class ServicedEcu : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(DRAVINA_DATA_DIR) + "/Italiano.dvl",
                                   station.folder / "Italiano.dvl");
        ConsoleOptions options;
        options.consoleCode = "DEMO0001";
        options.codesGiven = true;
        ConsoleSim console(options, DeviceStreamLayout::Read(station.folder / kDevice));
        console.Start();
        const std::string port = "COM1=" + console.SlavePath();
        WriteWholeFile(station.folder / "fields.json",
                       R"({"engine_number": "AM6-900001", "frame_number": "ZDM-77", "map_id": 9})");
        const ProgramRun write =
            station.Run(DRAVINA_PATH, {"eol", "write", "fields.json", "--port", port});
        ASSERT_EQ(write.status, 0) << write.err;
        const ProgramRun clear =
            station.Run(DRAVINA_PATH, {"diagnostics", "--clear", "--port", port});
        ASSERT_EQ(clear.status, 0) << clear.err;

        const GeneratedImage made = MakeGeneratedImage(station.folder.Path(), {{0x0, 0x4000}});
        ASSERT_FALSE(made.kpgPath.empty()) << "srec_cat failed";
        image = made.kpgPath;
        FlashOptions flashOptions;
        flashOptions.flashOut = station.folder / "flash.bin";
        FlashSim flash(flashOptions);
        flash.Start();
        // The boot mode knows no engine number: the station gives the numbers it knows.
        const ProgramRun download =
            station.Run(FESSOLT_PATH, {"--download", image, "--port", "COM1=" + flash.SlavePath(),
                                       "--quiet", "--engine", kEngine, "--frame", "ZDM-77"});
        ASSERT_EQ(download.status, 0) << download.err;
        const auto records = station.History();
        ASSERT_EQ(records.size(), 3u);
        ASSERT_EQ(S(records[0]["operation"]), "download");
        EXPECT_EQ(S(records[0]["engine_number"]), kEngine);
        EXPECT_EQ(S(records[0]["frame_number"]), "ZDM-77");
    }

    Station station;
    std::string image;
};

TEST_F(ServicedEcu, TheClearKeepsItsCodesAndTheEcusNumbers) {
    const auto records = station.History({"--engine", kEngine});
    ASSERT_EQ(records.size(), 3u);
    const QJsonObject& clear = records[1];
    ASSERT_EQ(S(clear["operation"]), "trouble_codes_clear");
    EXPECT_EQ(S(clear["frame_number"]), "ZDM-77");
    const QJsonObject codes = clear["trouble_codes"].toObject();
    EXPECT_EQ(codes["read"].toArray(), (QJsonArray{"P0118", "P0119", "P1501", "P1231"}));
    EXPECT_EQ(codes["after_clear"].toArray(), QJsonArray());
}

TEST_F(ServicedEcu, ItsSheetHoldsEveryOperationInEnglishAndInItalian) {
    const ProgramRun english =
        station.Run(DRAVINA_PATH, {"report", "--engine", kEngine, "--pdf", "sheet.pdf", "--json"});
    ASSERT_EQ(english.status, 0) << english.err;
    const QJsonObject j = Json(english.out);
    EXPECT_EQ(j["pages"].toInt(), 1);
    EXPECT_EQ(j["records"].toInt(), 3);
    EXPECT_EQ(S(j["pdf"]), "sheet.pdf");
    EXPECT_EQ(j["queued"].toInt(-1), 0);

    const std::string t = PdfText(station, station.folder / "sheet.pdf", "-layout");
    const std::string time = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";
    EXPECT_TRUE(HasLine(t, "Engine number\\s+AM6-900001")) << t;
    EXPECT_TRUE(HasLine(t, "Frame number\\s+ZDM-77")) << t;
    EXPECT_TRUE(HasLine(t, time + "\\s+End-of-line write\\s+\\S+\\s+\\S+\\s+done")) << t;
    EXPECT_TRUE(HasLine(t, time + "\\s+Trouble-code clear\\s+\\S+\\s+\\S+\\s+done")) << t;
    EXPECT_TRUE(HasLine(t, time + "\\s+Flash download\\s+\\S+\\s+\\S+\\s+done")) << t;
    EXPECT_TRUE(HasLine(t, "Engine number\\s+AM6-3344521\\s+AM6-900001")) << t;
    EXPECT_TRUE(HasLine(t, "Frame number\\s+ZDMVA12B0CB004711\\s+ZDM-77")) << t;
    EXPECT_TRUE(HasLine(t, "Map ID\\s+258\\s+9")) << t;
    EXPECT_TRUE(HasLine(t, "SHA-256\\s+" + Sha256(image))) << t;
    EXPECT_TRUE(HasLine(t, "Kernel\\s+.*built-in")) << t;
    EXPECT_TRUE(HasLine(t, "CPU\\s+H8S2345")) << t;
    // Nothing waits in the queue: no word of it.
    EXPECT_THAT(t, ::testing::Not(HasSubstr("queue"))) << t;
    const std::string drawn = PdfText(station, station.folder / "sheet.pdf", "-raw");
    EXPECT_THAT(drawn, HasSubstr("P1231 Fuel pump relay: circuit open"));
    EXPECT_THAT(drawn, HasSubstr(image));

    const ProgramRun italian =
        station.Run(DRAVINA_PATH, {"report", "--engine", kEngine, "--frame", "ZDM-77", "--pdf",
                                   "scheda.pdf", "--messages", "Italiano.dvl"});
    ASSERT_EQ(italian.status, 0) << italian.err;
    EXPECT_THAT(italian.out, HasSubstr("Scheda di servizio scritta: "));
    const std::string i = PdfText(station, station.folder / "scheda.pdf", "-layout");
    EXPECT_TRUE(HasLine(i, "Scheda di servizio")) << i;
    EXPECT_TRUE(HasLine(i, time + "\\s+Programmazione flash\\s+\\S+\\s+\\S+\\s+eseguita")) << i;
    EXPECT_TRUE(HasLine(i, "Numero motore\\s+AM6-3344521\\s+AM6-900001")) << i;
    EXPECT_TRUE(HasLine(i, ".*Pagina 1 di 1")) << i;

    const ProgramRun pages = RunProgram({"/usr/bin/pdftoppm", "-png", "-r", "60",
                                         station.folder / "scheda.pdf", station.folder / "page"},
                                        {station.folder.Path()});
    EXPECT_EQ(pages.status, 0) << pages.err;
    EXPECT_TRUE(std::filesystem::exists(station.folder / "page-1.png"));
}

TEST_F(ServicedEcu, NoRecordOrAWrongCommandLineIsSaidAndWritesNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {{"--engine", "AM6-1", "--pdf", "none.pdf"},
         1,
         "No production record for the engine number AM6-1 ("},
        {{"--engine", kEngine, "--frame", "ZDM-78", "--pdf", "none.pdf"},
         1,
         "No production record for the engine number AM6-900001, Frame number ZDM-78"},
        {{"--pdf", "none.pdf"}, 2, "report wants --engine N"},
        {{"--engine", kEngine}, 2, "report wants --pdf FILE"},
        {{"--engine", kEngine, "--pdf", "none.pdf", "--since", "2026-12-01"},
         2,
         "--since does not go with report"},
        {{"--engine", kEngine, "--pdf", "missing/none.pdf"},
         1,
         "Cannot write the service sheet missing/none.pdf: No such file or directory"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"report"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = station.Run(DRAVINA_PATH, args);
        EXPECT_EQ(run.status, c.status) << c.said << "\n" << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.said));
        EXPECT_FALSE(std::filesystem::exists(station.folder / "none.pdf")) << c.said;
    }
}

// Numbers a station gives that the end-of-line block could not hold are refused before the
// port is opened, as dravina eol write refuses them, and leave no record.
TEST_F(ServicedEcu, NumbersTheBlockCouldNotHoldAreRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {{"--engine", "AM6-900001-AM6-900001"}, "--engine wants a text of at most 20 bytes"},
        {{"--frame", "ZDM\x1b[31m77"}, "--frame wants printable text, without control characters"},
        {{"--engine", kEngine, "--frame", "ZDM\r77"},
         "--frame wants printable text, without control characters"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--download", image, "--port", "COM1=/dev/null"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = station.Run(FESSOLT_PATH, args);
        EXPECT_EQ(run.status, 2) << c.said << "\n" << run.err;
        EXPECT_EQ(run.err, "fessolt: " + c.said + "\nTry 'fessolt --help' for more information.\n");
    }
    // The same rule as the end-of-line write of the same fields.
    WriteWholeFile(station.folder / "long.json", R"({"engine_number": "AM6-900001-AM6-900001"})");
    const ProgramRun write =
        station.Run(DRAVINA_PATH, {"eol", "write", "long.json", "--port", "COM1=/dev/null"});
    EXPECT_EQ(write.status, 2) << write.err;
    EXPECT_THAT(write.err, HasSubstr("engine_number wants a text of at most 20 bytes"));
    EXPECT_EQ(station.History().size(), 3u);
}

// A record still waiting for the store may be of this ECU: the sheet says how many wait.
TEST_F(ServicedEcu, RecordsWaitingInTheQueueAreNamedOnTheSheet) {
    const auto records = station.History({"--engine", kEngine});
    ASSERT_FALSE(records.empty());
    auto waiting = ProductionRecord::FromJson(records[0]);
    ASSERT_TRUE(waiting);
    waiting->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    std::string error;
    // The queue of the station's own store, as the programs name it.
    const std::string queue =
        station.folder / ("data/dravina/" + StoreAddress::Parse(station.Store()).QueueFileName());
    ASSERT_TRUE(RecordQueue(queue).Append(*waiting, error)) << error;

    const ProgramRun english =
        station.Run(DRAVINA_PATH, {"report", "--engine", kEngine, "--pdf", "sheet.pdf", "--json"});
    ASSERT_EQ(english.status, 0) << english.err;
    const QJsonObject j = Json(english.out);
    EXPECT_EQ(j["queued"].toInt(), 1);
    EXPECT_EQ(j["records"].toInt(), 3);
    const std::string t = PdfText(station, station.folder / "sheet.pdf", "-raw");
    EXPECT_THAT(t, HasSubstr("Production records still wait in the queue, and this sheet may "
                             "lack them: 1"));

    const ProgramRun italian =
        station.Run(DRAVINA_PATH, {"report", "--engine", kEngine, "--pdf", "scheda.pdf",
                                   "--messages", "Italiano.dvl"});
    ASSERT_EQ(italian.status, 0) << italian.err;
    EXPECT_THAT(PdfText(station, station.folder / "scheda.pdf", "-raw"),
                HasSubstr("Record di produzione ancora in coda, che questa scheda potrebbe non "
                          "riportare: 1"));
}

} // namespace
